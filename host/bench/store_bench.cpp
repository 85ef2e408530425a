// Serving from the embedded store against the bare brotli decode of the same blob, so the
// figure is the cost our lookup and policy step add on top of decompression.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "app/context.hpp"

namespace {

// The context is built on the first call and kept for the whole process, so the resolve timings
// never include build_context's setup work.
const nuvo::AppContext& context() {
  static auto ctx = nuvo::build_context(nuvo::store::embedded_store());
  return *ctx;
}

const nuvo::store::Entry& largest_script() {
  const nuvo::store::Entry* best = nullptr;
  for (const auto& e : nuvo::store::embedded_store().entries)
    if ((e.key.ends_with(".js") || e.key.ends_with(".mjs")) && (!best || e.raw_size > best->raw_size)) best = &e;
  return *best;
}

void bare_decode(benchmark::State& state, const nuvo::store::Entry& e) {
  for (auto _ : state) {
    // A fresh buffer of exactly raw_size bytes is made on each iteration, so the allocation is
    // part of the bare-decode time.
    std::string out(e.raw_size, '\0');
    std::size_t size = out.size();
    BrotliDecoderDecompress(e.blob_size, e.blob, &size, reinterpret_cast<std::uint8_t*>(out.data()));
    // Keeps the decoded bytes observable, so the compiler cannot drop the decompression as dead
    // work.
    benchmark::DoNotOptimize(out.data());
  }
}

void resolve(benchmark::State& state, std::string path) {
  for (auto _ : state) {
    // Each iteration times the whole resolve_asset call on the shared context's asset source,
    // which is the lookup and policy step that the ratio measures.
    auto asset = nuvo::store::resolve_asset(context().assets, path);
    benchmark::DoNotOptimize(asset->body.data());
  }
}

void BM_DecodeEntryDocument(benchmark::State& s) {
  // The decode side names the stored key directly, while its resolve counterpart goes through the
  // request path "/".
  bare_decode(s, *nuvo::store::find(nuvo::store::embedded_store(), "/index.html"));
}
void BM_ResolveEntryDocument(benchmark::State& s) { resolve(s, "/"); }
void BM_DecodeLargestScript(benchmark::State& s) { bare_decode(s, largest_script()); }
// largest_script is run here, outside the timed loop, so its scan of the store does not count
// toward the measurement.
void BM_ResolveLargestScript(benchmark::State& s) { resolve(s, std::string(largest_script().key)); }
BENCHMARK(BM_DecodeEntryDocument);
BENCHMARK(BM_ResolveEntryDocument);
BENCHMARK(BM_DecodeLargestScript);
BENCHMARK(BM_ResolveLargestScript);

// Records each run's adjusted real time under its benchmark name and then prints as the console
// reporter does, so main can form ratios once all runs finish.
class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    // A later run with the same name overwrites an earlier one, so only the last run's time is
    // kept.
    for (const auto& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // operator[] yields 0.0 for a benchmark that did not run, for example one excluded by a filter.
  // As a worked case, 105 ns resolved against 100 ns decoded gives 1.050, exactly the stated aim.
  auto ratio = [&](const char* a, const char* b) { return reporter.ns[a] / reporter.ns[b]; };
  std::printf("\nresolve_asset / bare brotli decode (aim <= 1.05)\n");
  std::printf("  entry document \"/\":         %.3f\n", ratio("BM_ResolveEntryDocument", "BM_DecodeEntryDocument"));
  // The empty string padded to 12 columns puts this ratio at the same column as the line above;
  // both start at column 30.
  std::printf("  largest script %-12.12s %.3f  (%zu bytes)\n", "",
              ratio("BM_ResolveLargestScript", "BM_DecodeLargestScript"), largest_script().raw_size);
  // Two entries of 1000 raw bytes that share one 300-byte blob give raw 2000 and packed 300, so
  // compressed/raw prints 0.150.
  std::size_t raw = 0, packed = 0;
  std::set<const unsigned char*> seen;
  for (const auto& e : nuvo::store::embedded_store().entries) {
    raw += e.raw_size;
    if (seen.insert(e.blob).second) packed += e.blob_size;  // shared blobs counted once
  }
  std::printf("store: %zu entries, %zu raw bytes, %zu compressed bytes, compressed/raw %.3f\n",
              nuvo::store::embedded_store().entries.size(), raw, packed, static_cast<double>(packed) / raw);
  // The aim is only printed and is not enforced, because the exit status is 0 whatever the ratios
  // are.
  return 0;
}
