// wrap_source.js NAME INPUT OUTPUT: writes OUTPUT, a classic script that sets
// self.NAME to INPUT's text (a worker's bundled script, which the page runs
// from a Blob) or, with --base64, to INPUT's bytes in base64 (the sound
// bank). A classic script is what a page opened as a local file can still
// load, and these names are the only ones that the site's scripts give the
// page's global scope.
import fs from "node:fs";

const args = process.argv.slice(2);
const base64 = args[0] === "--base64";
const [name, input, output] = base64 ? args.slice(1) : args;
const value = base64 ? fs.readFileSync(input).toString("base64")
                     : fs.readFileSync(input, "utf8").replace(/\n\/\/# sourceMappingURL=\S*\s*$/, "\n");
fs.writeFileSync(output, "// Made by the build.\nself." + name + " = " + JSON.stringify(value) + ";\n");
