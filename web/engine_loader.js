// The extractor's engine (engine.js, a script of the site): the program's
// WebAssembly, compiled once for every run (the build with SIMD where the
// browser runs it, else the one without), and the extraction worker's source,
// the program's glue followed by the worker's own script.
import { base64Bytes } from "./base64.js";

// A module whose one function gives a SIMD vector: valid where the browser
// runs WebAssembly's SIMD.
const SIMD_PROBE = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // the magic number, version 1
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,  // one type: no parameters, one v128
  0x03, 0x02, 0x01, 0x00,  // one function of that type
  0x0a, 0x16, 0x01, 0x14, 0x00, 0xfd, 0x0c, ...new Array(16).fill(0), 0x0b,  // its body: v128.const 0
]);

let engine = null;

// { wasm: WebAssembly.Module, source }, made at the first run.
export async function engineParts() {
  if (!engine) {
    const simd = WebAssembly.validate(SIMD_PROBE);
    const parts = self.orvantisEngine;
    const module = simd ? parts.withSimd : parts.withoutSimd;
    const wasm = await WebAssembly.compile(base64Bytes(module.wasm));
    engine = { wasm, source: module.glue + "\n" + parts.worker };
    document.documentElement.dataset.engine = simd ? "with SIMD" : "without SIMD";
  }
  return engine;
}
