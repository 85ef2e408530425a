export default function EcomapPage() { return null; }
