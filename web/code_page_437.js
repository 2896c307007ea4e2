// Code page 437, the text screen's characters: a byte of a resource's name
// or of the report as text. Bytes below 0x80 are ASCII's; a control byte
// (below 0x20, and 0x7F) is shown as a middle dot, as no glyph stands for it
// in a stream.
const HIGH_HALF =
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ" +  // 80
  "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" +  // A0
  "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +  // C0
  "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";  // E0

export function codePage437Text(bytes) {
  let text = "";
  for (const byte of bytes) {
    if (byte >= 0x80) text += HIGH_HALF[byte - 0x80];
    else text += byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : "\u00b7";
  }
  return text;
}

// The report's bytes as text: CR LF a line's end (a lone CR or LF is a
// control byte like any other).
export function streamText(bytes) {
  let text = "";
  let line = [];
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 0x0d && bytes[i + 1] === 0x0a) {
      text += codePage437Text(line) + "\n";
      line = [];
      ++i;
    } else {
      line.push(bytes[i]);
    }
  }
  return text + codePage437Text(line);
}
