// Runs the table of cases in the host's build and in the WebAssembly build under node, and
// holds them to the same checksums, line by line.
//   node same_on_webassembly.mjs HOST_PROGRAM CASES.wasm
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";

const [hostProgram, wasmFile] = process.argv.slice(2);
const host = execFileSync(hostProgram, { encoding: "utf8" }).trimEnd().split("\n");

const { instance } = await WebAssembly.instantiate(readFileSync(wasmFile));
const { memory, case_count, case_name, case_result } = instance.exports;
const nameAt = (address) => {
  const bytes = new Uint8Array(memory.buffer, address);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
};
const wasm = [];
for (let k = 0; k < case_count(); ++k)
  wasm.push(`${k} ${(case_result(k) >>> 0).toString(16).padStart(8, "0")} ${nameAt(case_name(k))}`);

let differ = 0;
for (let k = 0; k < Math.max(host.length, wasm.length); ++k)
  if (host[k] !== wasm[k]) {
    console.log(`host:        ${host[k] ?? "(none)"}\nWebAssembly: ${wasm[k] ?? "(none)"}`);
    ++differ;
  }
console.log(`${wasm.length} cases, ${differ} differ between the host and WebAssembly`);
process.exit(differ === 0 && wasm.length > 0 ? 0 : 1);
