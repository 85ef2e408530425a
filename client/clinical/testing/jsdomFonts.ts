// jsdom has no document.fonts, which the UI kit's auto-growing text areas listen to.
// Imported by the clinical component tests until the shared test setup carries it.
if (typeof document !== 'undefined' && !('fonts' in document)) {
  Object.defineProperty(document, 'fonts', {
    configurable: true,
    value: { addEventListener() {}, removeEventListener() {}, ready: Promise.resolve() },
  });
}
