/**
 * Full page loads (sign-in after a final refusal, sign-out), kept in one object so tests can
 * watch them; jsdom cannot navigate.
 */
export const pageNavigation = {
  /**
   * Set once a full page load has begun. An in-app redirect after that would cancel it (the
   * browser drops a pending load when the address changes in place), so guards hold still;
   * and the first load wins: a request refused while signing out must not turn
   * "/login?reason=idle" into a plain "/login".
   */
  leaving: false,
  assign(url: string): void {
    if (pageNavigation.leaving) return;
    pageNavigation.leaving = true;
    window.location.assign(url);
  },
};
