// The colours of the tracks' pictures: one for each of the 16 channels (the
// drums' channel, 10, in grey), in each colour scheme, each standing at
// least 3:1 against the picture's ground of that scheme (WCAG 1.4.11) and far
// apart from each other (a difference of at least 36 in CIELAB). The
// pictures' worker gives each pixel's channel; the page colours it here, and
// again when the scheme changes.

// Against #eef5ff, the light scheme's ground.
const LIGHT = [
  [0x13, 0x13, 0xec], [0xec, 0x13, 0x13], [0xd0, 0x11, 0x96], [0x0c, 0x97, 0x0c],
  [0x2f, 0x7c, 0xee], [0x5e, 0x08, 0x08], [0x97, 0x7b, 0x0c], [0x33, 0x19, 0x4d],
  [0x19, 0x4d, 0x19], [0x88, 0x88, 0x88], [0x5f, 0x0c, 0x97], [0xe2, 0x5a, 0x68],
  [0xd6, 0x13, 0xec], [0x10, 0x8c, 0xc1], [0xb3, 0x50, 0x0f], [0x1b, 0x98, 0x7f],
];
// Against #1d2a3a, the dark scheme's ground.
const DARK = [
  [0x13, 0xec, 0x13], [0xd6, 0x13, 0xec], [0xec, 0x13, 0x13], [0xec, 0xc1, 0x13],
  [0x2f, 0x7c, 0xee], [0x0b, 0x89, 0x3d], [0xf2, 0x5a, 0x97], [0xbf, 0x73, 0x40],
  [0x2f, 0xee, 0xdb], [0xbc, 0xbc, 0xbc], [0xd5, 0xf7, 0xa1], [0xea, 0xaf, 0xf8],
  [0x21, 0xb0, 0xed], [0x8c, 0xc1, 0x10], [0x3e, 0xef, 0x85], [0x7e, 0x7e, 0x16],
];

const dark = matchMedia("(prefers-color-scheme: dark)");

// The scheme's colour of `channel` (0 to 15), as CSS.
export function channelColour(channel) {
  const [red, green, blue] = (dark.matches ? DARK : LIGHT)[channel];
  return "rgb(" + red + ", " + green + ", " + blue + ")";
}

// A channel muted in the mixer is drawn this opaque.
const FADED = 64;

// `canvas` painted from `pixels` (a byte each: the channel + 1, 0 for none),
// the channels `muted` (16 booleans) faded, and the notes under the column
// `lit` (where it is not null) lit: each run of a channel's pixels across it,
// darker in the light scheme and lighter in the dark one, so that a lit note
// stands out as much against its ground.
export function paint(canvas, pixels, muted = [], lit = null) {
  const colours = dark.matches ? DARK : LIGHT;
  const width = canvas.width;
  const image = new ImageData(width, canvas.height);
  const data = image.data;
  for (let i = 0; i < pixels.length; ++i) {
    if (pixels[i] === 0) continue;
    const [red, green, blue] = colours[pixels[i] - 1];
    data[4 * i] = red;
    data[4 * i + 1] = green;
    data[4 * i + 2] = blue;
    data[4 * i + 3] = muted[pixels[i] - 1] ? FADED : 255;
  }
  if (lit !== null) {
    const toward = dark.matches ? 255 : 0;
    for (let y = 0; y < canvas.height; ++y) {
      const row = y * width;
      const channel = pixels[row + lit];
      if (channel === 0) continue;
      let from = lit;
      let to = lit;
      while (from > 0 && pixels[row + from - 1] === channel) --from;
      while (to < width - 1 && pixels[row + to + 1] === channel) ++to;
      for (let x = from; x <= to; ++x) {
        const at = 4 * (row + x);
        for (let part = 0; part < 3; ++part) data[at + part] = (data[at + part] + toward) >> 1;
      }
    }
  }
  canvas.getContext("2d").putImageData(image, 0, 0);
}

// `repaint()` hears of each change of the colour scheme.
export function onSchemeChange(repaint) {
  dark.addEventListener("change", repaint);
}
