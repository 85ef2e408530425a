export default function GenogramPage() { return null; }
