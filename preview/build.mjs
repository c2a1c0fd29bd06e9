// Builds the preview page template: our scene code and three.js bundled by
// esbuild into one classic script (module scripts are refused on file://),
// inlined into index.html. The tool later fills the data marker.
//   node preview/build.mjs OUTPUT.html
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2];
if (!output) {
  console.error('usage: node preview/build.mjs OUTPUT.html');
  process.exit(2);
}

// three.js prefilters the studio environment with 256 samples per texel.
// Software WebGL (the headless browsers of CI, machines without a GPU) takes
// seconds for that alone; 64 keep the page's first drawing within its
// budget, and the blur of the prefilter follows the sample count.
const ENVIRONMENT_SAMPLES = 64;
const fewerEnvironmentSamples = {
  name: 'fewer-environment-samples',
  setup(bundler) {
    bundler.onLoad({ filter: /[\\/]three[\\/]build[\\/]three\.module\.js$/ }, (file) => {
      const source = readFileSync(file.path, 'utf8');
      const from = 'const GGX_SAMPLES = 256;';
      if (source.split(from).length !== 2) throw new Error(`three.module.js no longer holds "${from}"`);
      return { contents: source.replace(from, `const GGX_SAMPLES = ${ENVIRONMENT_SAMPLES};`), loader: 'js' };
    });
  },
};

const result = await build({
  entryPoints: [join(here, 'src', 'main.js')],
  bundle: true,
  format: 'iife',
  minify: true,
  target: ['chrome100', 'firefox100'],
  legalComments: 'none',
  write: false,
  logLevel: 'warning',
  plugins: [fewerEnvironmentSamples],
});
const script = result.outputFiles[0].text;
// Inside a script element these would end it or change how it is read.
if (/<\/script|<!--/i.test(script)) throw new Error('the bundle holds text that would end its script element');

const template = readFileSync(join(here, 'index.html'), 'utf8');
const scriptMarker = '@NORVA_PREVIEW_SCRIPT@';
const dataMarker = '@NORVA_PREVIEW_DATA@';
if (template.split(scriptMarker).length !== 2) throw new Error(`index.html must hold ${scriptMarker} once`);
// A function as replacement: the bundle's own "$&" must stay as it is.
const page = template.replace(scriptMarker, () => script);
if (page.split(dataMarker).length !== 2) throw new Error(`the page must hold ${dataMarker} exactly once`);

const temporary = `${output}.tmp`;
writeFileSync(temporary, page);
renameSync(temporary, output);
