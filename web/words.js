// Words shared by the page and its workers.

// A count with its noun: "1 track", "4,096 bytes".
export function count(number, one, many) {
  return number.toLocaleString("en") + " " + (number === 1 ? one : many);
}

// An error in words, whatever was thrown: its name (where it is not plain
// "Error") and its message, or the thrown value as text.
export function describe(error) {
  if (error && typeof error === "object" && "message" in error) {
    return (error.name && error.name !== "Error" ? error.name + ": " : "") + error.message;
  }
  return String(error);
}
