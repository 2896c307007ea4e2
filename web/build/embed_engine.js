// embed_engine.js OUTPUT WORKER WITH_SIMD WITHOUT_SIMD: writes the page's
// engine, a classic script that sets self.orvantisEngine to the extraction
// worker's parts: its bundled script (WORKER), and the program's module
// twice, built with WebAssembly's SIMD (WITH_SIMD) and without it (for
// browsers that have none), each as its glue and its WebAssembly in base64
// (the .wasm beside the glue). The page makes the worker from the glue that
// fits and the worker's script, in memory, so that it works from a web
// server and as a local file alike, and hands the worker the compiled
// WebAssembly, so that the worker fetches nothing.
import fs from "node:fs";

const [output, worker, withSimd, withoutSimd] = process.argv.slice(2);
const built = (glue) => ({
  glue: fs.readFileSync(glue, "utf8"),
  wasm: fs.readFileSync(glue.replace(/\.js$/, ".wasm")).toString("base64"),
});
fs.writeFileSync(
  output,
  "// Made by the build from the extractor's worker and its WebAssembly.\n" +
    "self.orvantisEngine = " +
    JSON.stringify({
      worker: fs.readFileSync(worker, "utf8").replace(/\n\/\/# sourceMappingURL=\S*\s*$/, "\n"),
      withSimd: built(withSimd),
      withoutSimd: built(withoutSimd),
    }, null, 1) + ";\n");
