// Validates glTF files (.gltf or .glb) with the Khronos glTF validator and
// fails when any file has an error or a warning; the files beside a .gltf
// that it names are validated too. Prints one line per file, and each
// issue found. Usage: node tools/validate-gltf.mjs FILE...
// Exit codes: 0 all valid, 1 some file has errors or warnings, 2 usage or
// a file that cannot be read.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const validator = require('gltf-validator');

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node tools/validate-gltf.mjs FILE...');
  process.exit(2);
}

let failed = false;
for (const file of files) {
  let bytes;
  try {
    bytes = new Uint8Array(await readFile(file));
  } catch (error) {
    console.error(`${file}: cannot be read (${error.message})`);
    process.exit(2);
  }
  const folder = path.dirname(file);
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 0,
    writeTimestamp: false,
    // Only files inside the document's own folder, as the import reads them.
    externalResourceFunction: async (uri) => {
      const name = decodeURIComponent(uri);
      const resolved = path.resolve(folder, name);
      if (path.relative(path.resolve(folder), resolved).startsWith('..') || path.isAbsolute(name)) {
        throw new Error(`${uri} lies outside the document's folder`);
      }
      return new Uint8Array(await readFile(resolved));
    },
  });
  const { numErrors, numWarnings, numInfos, numHints } = report.issues;
  console.log(`${file}: ${numErrors} errors, ${numWarnings} warnings, ${numInfos} infos, ${numHints} hints`);
  for (const message of report.issues.messages) {
    if (message.severity <= 1) {
      console.log(`  ${message.severity === 0 ? 'error' : 'warning'} ${message.code} at ${message.pointer ?? '/'}: ${message.message}`);
    }
  }
  if (numErrors > 0 || numWarnings > 0) failed = true;
}
process.exit(failed ? 1 : 0);
