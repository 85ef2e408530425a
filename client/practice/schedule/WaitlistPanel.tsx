import { WaitlistPanel } from './Waitlist';

export default WaitlistPanel;
