declare module 'mammoth' {
  interface RawText {
    value: string;
    messages: unknown[];
  }
  const mammoth: { extractRawText(input: { arrayBuffer: ArrayBuffer }): Promise<RawText> };
  export default mammoth;
}
