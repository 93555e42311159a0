// The peer of event_decode_bench: Node's JSON.parse over the same frames (one JSON text a line).
// Prints "json_parse <MB/s>" for the best of the given rounds.
"use strict";
const fs = require("fs");

const [path, roundsArg] = process.argv.slice(2);
const text = fs.readFileSync(path, "utf8");
const frames = text.split("\n").filter((line) => line.length > 0);
const bytes = Buffer.byteLength(text, "utf8") - frames.length;  // the newlines are not frames
const rounds = Number(roundsArg || 5);

let sink = 0;
let best = Infinity;
for (let round = 0; round < rounds + 1; ++round) {
  const start = process.hrtime.bigint();
  for (const frame of frames) sink += JSON.parse(frame).seq;
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (round > 0) best = Math.min(best, seconds);  // the first round warms the compiler
}
if (sink === 0) throw new Error("nothing parsed");
console.log(`json_parse ${(bytes / 1e6 / best).toFixed(1)}`);
