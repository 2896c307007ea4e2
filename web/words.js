// Words shared by the page and its workers.

// A count with its noun: "1 track", "4,096 bytes".
export function count(number, one, many) {
  return number.toLocaleString("en") + " " + (number === 1 ? one : many);
}

// How much of `total` is `done`, in whole percent rounded down: 100 where
// there is nothing to do.
export function percent(done, total) {
  return total > 0 ? Math.floor((100 * done) / total) : 100;
}

// Seconds as a clock shows them, to the tenth: "1:05.3". (Rounded first, so
// that 59.96 s is "1:00.0", not "0:60.0".)
export function clockTime(value) {
  const whole = Math.round(Math.max(0, value) * 10) / 10;
  const minutes = Math.floor(whole / 60);
  const rest = whole - minutes * 60;
  return minutes + ":" + (rest < 10 ? "0" : "") + rest.toFixed(1);
}

// An error in words, whatever was thrown: its name (where it is not plain
// "Error") and its message, or the thrown value as text.
export function describe(error) {
  if (error && typeof error === "object" && "message" in error) {
    return (error.name && error.name !== "Error" ? error.name + ": " : "") + error.message;
  }
  return String(error);
}
