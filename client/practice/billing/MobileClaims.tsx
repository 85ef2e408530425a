import ClaimsPage from './ClaimsPage';

/** The phone twin: the same claims, in the compact layout. */
export default function MobileClaims() {
  return <ClaimsPage compact />;
}
