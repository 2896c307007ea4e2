// embed_engine.js MODULE_JS ZIP_JS GLUE_JS OUTPUT: writes the page's engine,
// a script that sets self.orvantisEngine to the worker's whole source (the
// program's module, the zip library, then the glue that runs them) and the
// module's WebAssembly in base64. The page makes its worker from that source in memory, so that it
// works from a web server and as a local file alike, and hands the worker the
// WebAssembly, so that the worker fetches nothing.
"use strict";
const fs = require("fs");
const [moduleScript, zip, glue, output] = process.argv.slice(2);
const wasm = fs.readFileSync(moduleScript.replace(/\.js$/, ".wasm"));
const source = [moduleScript, zip, glue].map((name) => fs.readFileSync(name, "utf8")).join("\n");
fs.writeFileSync(
  output,
  "// Made by the build from the extractor's worker and its WebAssembly.\n" +
    "self.orvantisEngine = {\n" +
    "  worker: " + JSON.stringify(source) + ",\n" +
    "  wasm: \"" + wasm.toString("base64") + "\"\n" +
    "};\n");
