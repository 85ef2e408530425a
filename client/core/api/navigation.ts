/**
 * Full page loads (sign-in after a final refusal, sign-out), kept in one object so tests can
 * watch them; jsdom cannot navigate.
 */
export const pageNavigation = {
  assign(url: string): void {
    window.location.assign(url);
  },
};
