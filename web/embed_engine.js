// embed_engine.js OUTPUT SCRIPT...: writes the page's engine, a script that
// sets self.orvantisEngine to the worker's whole source (the SCRIPTs one
// after the other: the message protocol, the zip writer, the program's
// module, then the glue that runs them) and the module's WebAssembly in
// base64 (beside the script that ends in "-worker.js"). The page makes its
// worker from that source in memory, so that it works from a web server and
// as a local file alike, and hands the worker the compiled WebAssembly, so
// that the worker fetches nothing.
"use strict";
const fs = require("fs");
const [output, ...scripts] = process.argv.slice(2);
const moduleScript = scripts.find((name) => name.endsWith("-worker.js"));
const wasm = fs.readFileSync(moduleScript.replace(/\.js$/, ".wasm"));
const source = scripts.map((name) => fs.readFileSync(name, "utf8")).join("\n");
fs.writeFileSync(
  output,
  "// Made by the build from the extractor's worker and its WebAssembly.\n" +
    "self.orvantisEngine = {\n" +
    "  worker: " + JSON.stringify(source) + ",\n" +
    "  wasm: \"" + wasm.toString("base64") + "\"\n" +
    "};\n");
