// embed_engine.js OUTPUT WITHOUT_SIMD SCRIPT...: writes the page's engine, a
// script that sets self.orvantisEngine to the worker's source in parts (the
// SCRIPTs before the program's module: the message protocol and the zip
// writer; the module's glue; the SCRIPTs after it: the glue that runs them)
// and the module's WebAssembly in base64 (beside the script that ends in
// "-worker.js"), with the glue and WebAssembly of the same module built
// without SIMD (WITHOUT_SIMD and the WebAssembly beside it) for browsers that
// have none. The page makes its worker from that source in memory, so that it
// works from a web server and as a local file alike, and hands the worker the
// compiled WebAssembly, so that the worker fetches nothing.
"use strict";
const fs = require("fs");
const [output, withoutSimd, ...scripts] = process.argv.slice(2);
const at = scripts.findIndex((name) => name.endsWith("-worker.js"));
const text = (names) => names.map((name) => fs.readFileSync(name, "utf8")).join("\n");
const built = (script) => ({
  glue: fs.readFileSync(script, "utf8"),
  wasm: fs.readFileSync(script.replace(/\.js$/, ".wasm")).toString("base64"),
});
fs.writeFileSync(
  output,
  "// Made by the build from the extractor's worker and its WebAssembly.\n" +
    "self.orvantisEngine = " +
    JSON.stringify({
      before: text(scripts.slice(0, at)),
      withSimd: built(scripts[at]),
      withoutSimd: built(withoutSimd),
      after: text(scripts.slice(at + 1)),
    }, null, 1) + ";\n");
