/**
 * How many cases a property test of a reader of outside bytes tries: a few hundred in the test
 * run, as many as `make fuzz` asks for (NUVO_FUZZ_RUNS) when it runs them for longer.
 */
export function fuzzRuns(inTests = 200): number {
  const asked = Number(process.env.NUVO_FUZZ_RUNS);
  return Number.isInteger(asked) && asked > 0 ? asked : inTests;
}
