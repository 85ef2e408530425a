import { buildOnce } from './support';

/** One build of the program serves every spec of the run; a first run builds it all. */
export default buildOnce;
