// The colours of the tracks' pictures, run in node: each pixel's channel
// painted in its scheme's colour, a muted channel faded, a lit note's run
// across the playing column, in the light and the dark scheme. The page's
// canvas and ImageData are stood in for by their plain data.
//   node --test tests/web/picture_colours_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

const scheme = { matches: false, listeners: [], addEventListener: (type, listener) => scheme.listeners.push([type, listener]) };
globalThis.matchMedia = (query) => {
  assert.equal(query, "(prefers-color-scheme: dark)");
  return scheme;
};
globalThis.ImageData = class {
  constructor(width, height) {
    Object.assign(this, { width, height, data: new Uint8ClampedArray(4 * width * height) });
  }
};
const { channelColour, onSchemeChange, paint } = await import("../../web/picture_colours.js");

// The canvas's pixels once painted, each [red, green, blue, alpha].
function painted(width, rows, muted, lit) {
  let image = null;
  const canvas = { width, height: rows.length, getContext: (kind) => {
    assert.equal(kind, "2d");
    return { putImageData: (data, x, y) => { image = data; assert.deepEqual([x, y], [0, 0]); } };
  } };
  paint(canvas, Uint8Array.from(rows.flat()), muted, lit);
  return rows.map((row, y) => row.map((_, x) => [...image.data.subarray(4 * (y * width + x), 4 * (y * width + x) + 4)]));
}
const rgb = (css) => css.match(/^rgb\((\d+), (\d+), (\d+)\)$/).slice(1).map(Number);
const half = (colour, toward) => colour.map((part) => (part + toward) >> 1);

test("each pixel in its channel's colour, none where no note is, a muted channel faded", () => {
  for (const dark of [false, true]) {
    scheme.matches = dark;
    const [first, tenth, sixteenth] = [0, 9, 15].map((channel) => rgb(channelColour(channel)));
    const muted = Array(16).fill(false);
    muted[9] = true;
    assert.deepEqual(painted(3, [[1, 0, 10], [16, 16, 0]], muted, null), [
      [[...first, 255], [0, 0, 0, 0], [...tenth, 64]],
      [[...sixteenth, 255], [...sixteenth, 255], [0, 0, 0, 0]],
    ], dark ? "dark" : "light");
    assert.deepEqual(painted(1, [[10]]), [[[...tenth, 255]]], "nothing muted");
  }
  scheme.matches = false;
  assert.deepEqual([0, 9].map((channel) => channelColour(channel)), ["rgb(19, 19, 236)", "rgb(136, 136, 136)"]);
  scheme.matches = true;
  assert.deepEqual([0, 9].map((channel) => channelColour(channel)), ["rgb(19, 236, 19)", "rgb(188, 188, 188)"]);
});

test("a lit note is its whole run across the playing column, darker in the light scheme and lighter in the dark", () => {
  const rows = [
    [2, 2, 2, 3, 3, 0],  // channel 2's run ends where channel 3's begins
    [0, 4, 4, 4, 4, 4],  // a run from the column to the picture's right edge
    [5, 5, 5, 0, 5, 5],  // a run from its left edge
    [0, 0, 0, 0, 0, 0],
  ];
  for (const [dark, toward] of [[false, 0], [true, 255]]) {
    scheme.matches = dark;
    const colour = (channel) => rgb(channelColour(channel - 1));
    const lit = (channel) => [...half(colour(channel), toward), 255];
    const plain = (channel) => (channel ? [...colour(channel), 255] : [0, 0, 0, 0]);
    assert.deepEqual(painted(6, rows, [], 2), [
      [lit(2), lit(2), lit(2), plain(3), plain(3), plain(0)],
      [plain(0), lit(4), lit(4), lit(4), lit(4), lit(4)],
      [lit(5), lit(5), lit(5), plain(0), plain(5), plain(5)],
      rows[3].map(plain),
    ], dark ? "dark" : "light");
    assert.deepEqual(painted(6, rows, [], 0)[1], rows[1].map(plain), "a column of no note lights nothing");
    assert.deepEqual(painted(6, rows, [], 5).slice(1, 3), [
      [plain(0), lit(4), lit(4), lit(4), lit(4), lit(4)],
      [plain(5), plain(5), plain(5), plain(0), lit(5), lit(5)],
    ], "a column at the right edge");
  }
});

test("a change of scheme is heard", () => {
  const repaint = () => {};
  onSchemeChange(repaint);
  assert.deepEqual(scheme.listeners, [["change", repaint]]);
});
