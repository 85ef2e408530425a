declare module 'mammoth/mammoth.browser.min.js' {
  interface RawText {
    value: string;
    messages: unknown[];
  }
  const mammoth: { extractRawText(input: { arrayBuffer: ArrayBuffer }): Promise<RawText> };
  export default mammoth;
}
