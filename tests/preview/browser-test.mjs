// The preview gallery in a real browser: the tool writes the pages of the
// sample library and of a generated library of 500 materials, headless
// Chromium opens them from file:// and the page's own pixels and text are
// checked. Exit codes: 0 passed, 1 failed, 77 skipped (the reason printed).
//
//   node browser-test.mjs --tool TOOL --source REPOSITORY [--remake-goldens]
//
// --remake-goldens writes the card images of the sample gallery as the new
// goldens (tests/preview/goldens/) and the README's screenshot
// (docs/images/gallery.png) instead of comparing.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const SKIP = 77;
const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};
const tool = option('--tool');
const source = option('--source');
const remake = args.includes('--remake-goldens');
if (!tool || !source) {
  console.error('usage: node browser-test.mjs --tool TOOL --source REPOSITORY [--remake-goldens]');
  process.exit(2);
}

function skip(reason) {
  // In CI the browser test is required: what would skip elsewhere fails.
  if (process.env.CI === 'true') {
    console.error(`browser test: required in CI, but ${reason}`);
    process.exit(1);
  }
  console.log(`browser test skipped: ${reason}`);
  process.exit(SKIP);
}

function findChromium() {
  if (process.env.NORVA_CHROMIUM) {
    if (!existsSync(process.env.NORVA_CHROMIUM)) skip(`NORVA_CHROMIUM names no file: ${process.env.NORVA_CHROMIUM}`);
    return process.env.NORVA_CHROMIUM;
  }
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      if (folder && existsSync(candidate)) return candidate;
    }
  }
  return null;
}

const chromiumPath = findChromium();
if (!chromiumPath) skip('no Chromium on PATH (apt-get install chromium, or set NORVA_CHROMIUM)');
let playwright;
let PNG;
let pixelmatch;
try {
  playwright = await import('playwright-core');
  ({ PNG } = await import('pngjs'));
  pixelmatch = (await import('pixelmatch')).default;
} catch {
  skip(`the npm packages are not installed (run npm ci in ${source})`);
}

const failures = [];
const check = (condition, message) => {
  if (!condition) failures.push(message);
};

const work = mkdtempSync(join(tmpdir(), 'norva-preview-'));
let browser = null;
try {
  // The pages, written by the tool as a user runs it.
  // From the repository, so that the sample page's title (and the README's
  // screenshot) says samples/library.
  const runTool = (...words) => execFileSync(tool, words, { encoding: 'utf8', cwd: source });
  const samplePage = join(work, 'sample', 'index.html');
  runTool('preview', join('samples', 'library'), '-o', join(work, 'sample'));
  const manyLibrary = join(work, 'many-library');
  writeManyLibrary(manyLibrary);
  runTool('preview', manyLibrary, '-o', join(work, 'many'));
  const manyPage = join(work, 'many', 'index.html');

  browser = await playwright.chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-extensions'],
    // A fresh profile of its own, in the temporary folder, removed on close.
  });
  const context = await browser.newContext({ viewport: { width: 1000, height: 900 }, deviceScaleFactor: 1 });

  const sample = await openPage(context, samplePage, 'sample', 30000, true);
  await checkSample(sample.page, sample.cards);
  if (remake) await remakeGoldens(sample.page, sample.cards);
  else compareGoldens(sample.cards);
  check(sample.errors.length === 0, `sample: console errors: ${sample.errors.join(' | ')}`);
  console.log(`sample gallery: ${sample.cards.length} cards drawn in ${sample.milliseconds} ms `
    + `(${sample.fromOpening} ms from opening the page)`);

  // A glTF the page cannot read: every card shows its placeholder and says
  // why, and the texts are all there.
  const brokenPage = join(work, 'broken', 'index.html');
  mkdirSync(join(work, 'broken'));
  const samplePageText = readFileSync(samplePage, 'utf8');
  check(samplePageText.split(',"gltf":').length === 2, 'sample: the data block holds no single glTF member');
  writeFileSync(brokenPage, samplePageText.replace(',"gltf":', () => ',"gltf":{"asset":{"version":"1.0"}},"unread":'));
  const broken = await openPage(context, brokenPage, 'broken', 30000, false);
  for (const card of broken.cards) {
    check(card.drawn === 'placeholder' && !card.blank, `broken: ${card.id} shows no placeholder`);
    check(card.notes.some((note) => note.includes('glTF')), `broken: ${card.id} does not say why it has no sphere`);
    check(card.visibleText.includes('generic_') || card.visibleText.includes('metal_'), `broken: ${card.id} lost its properties`);
  }
  check(broken.errors.length === 0, `broken: console errors: ${broken.errors.join(' | ')}`);
  await broken.page.close();

  const many = await openPage(context, manyPage, 'many', 120000, false);
  await checkMany(many.page, many.cards);
  check(many.errors.length === 0, `many: console errors: ${many.errors.slice(0, 5).join(' | ')}`);
  const bytes = statSync(manyPage).size;
  const imageBytes = [...readFileSync(manyPage, 'latin1').matchAll(/data:image\/[a-z]+;base64,[A-Za-z0-9+/=]*/g)]
    .reduce((sum, match) => sum + match[0].length, 0);
  check(bytes - imageBytes <= 20 * 1024 * 1024, `many: the page is ${bytes - imageBytes} bytes images aside`);
  console.log(`500 materials: ${many.cards.length} cards drawn in ${many.milliseconds} ms `
    + `(${many.fromOpening} ms from opening the page); page ${bytes} bytes, `
    + `${bytes - imageBytes} images aside`);
} catch (error) {
  failures.push(`the test stopped: ${error.stack || error}`);
} finally {
  if (browser) await browser.close();
  rmSync(work, { recursive: true, force: true });
}

if (failures.length > 0) {
  for (const failure of failures) console.error(`FAILED: ${failure}`);
  console.log(`0 passed, ${failures.length} failed`);
  process.exit(1);
}
console.log('browser test passed');
process.exit(0);

// A library of 500 materials: plain colours, glass, metal and a textured
// brick in turn; one named like a script, one whose texture file is missing.
function writeManyLibrary(folder) {
  mkdirSync(join(folder, 'maps'), { recursive: true });
  copyFileSync(join(source, 'samples', 'library', 'maps', 'brick-color.png'), join(folder, 'maps', 'brick-color.png'));
  const bitmap = (id, file) => ({
    id, schema: 'UnifiedBitmapSchema', type: 'texture',
    properties: [{ name: 'unifiedbitmap_Bitmap', type: 'uri', values: [file], flags: 1 }],
  });
  const assets = [bitmap('brick-color', 'maps/brick-color.png'), bitmap('lost-map', 'maps/lost.png')];
  for (let i = 0; i < 500; ++i) {
    const name = i === 7 ? '<script>alert(1)</script>' : `Material ${i}`;
    const properties = [{ name: 'UIName', type: 'text', values: [name] }];
    let schema = 'GenericSchema';
    if (i === 11) {
      properties.push({ name: 'generic_diffuse', type: 'texture', connections: ['lost-map'] });
    } else if (i % 4 === 3) {
      properties.push({ name: 'generic_diffuse', type: 'texture', connections: ['brick-color'] });
    } else if (i % 4 === 1) {
      properties.push({ name: 'generic_diffuse', type: 'color', values: [[0.8, 0.9, 0.95, 1]] },
        { name: 'generic_transparency', type: 'scalar', values: [0.6], minimum: 0, maximum: 1 });
    } else if (i % 4 === 2) {
      schema = 'MetalSchema';
      properties.push({ name: 'metal_color', type: 'color', values: [[0.7, 0.6, 0.4, 1]] });
    } else {
      properties.push({ name: 'generic_diffuse', type: 'color', values: [[(i % 10) / 10, 0.4, 1 - (i % 10) / 10, 1]] });
    }
    assets.push({ id: `material-${i}`, schema, type: 'materialappearance', keywords: ['generated'],
      categories: ['Generated'], properties });
  }
  writeFileSync(join(folder, 'library.json'), JSON.stringify({ format: 1, identifier: 'many', assets }, null, 1));
}

async function openPage(context, file, label, timeout, withPixels) {
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(error.message));
  // An alert would mean a library text ran as script.
  await page.addInitScript(() => {
    window.alert = () => {
      window.norvaAlerted = true;
    };
  });
  const opened = Date.now();
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(() => document.documentElement.dataset.preview === 'drawn', null, { timeout });
  const fromOpening = Date.now() - opened;
  const { milliseconds } = await page.evaluate(() => window.norvaPreview);
  const cards = await page.evaluate(cardFacts, withPixels);
  check(cards.length > 0, `${label}: no card`);
  return { page, errors, cards, milliseconds, fromOpening };
}

// What the test reads of each card, inside the page: its state, texts and
// image statistics, and the image itself for the goldens.
function cardFacts(withPixels) {
  return [...document.querySelectorAll('.card')].map((card) => {
    const canvas = card.querySelector('canvas');
    const { width, height } = canvas;
    const pixels = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    let min = 255;
    let max = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const value = 0.2126 * pixels[i] + 0.7152 * pixels[i + 1] + 0.0722 * pixels[i + 2];
      min = Math.min(min, value);
      max = Math.max(max, value);
    }
    return {
      id: card.dataset.id,
      drawn: card.dataset.drawn,
      name: card.querySelector('h2').textContent,
      text: card.textContent,
      visibleText: card.innerText,
      notes: [...card.querySelectorAll('.notes li')].map((note) => note.textContent),
      placeholders: card.querySelectorAll('.placeholder').length,
      document: card.querySelector('.document pre').textContent,
      width,
      height,
      // Not blank: more than one colour, and not all black.
      blank: max - min < 16 || max < 16,
      pixels: withPixels ? Array.from(pixels) : null,
    };
  });
}

function luminance(pixels, offset) {
  return 0.2126 * pixels[offset] + 0.7152 * pixels[offset + 1] + 0.0722 * pixels[offset + 2];
}

// Mean colour inside the disk of the given radius (a fraction of the side)
// around the image's centre.
function diskPixels(card, radius) {
  const result = [];
  const centre = card.width / 2;
  const limit = (radius * card.width) ** 2;
  for (let y = 0; y < card.height; ++y) {
    for (let x = 0; x < card.width; ++x) {
      if ((x - centre) ** 2 + (y - centre) ** 2 <= limit) result.push({ x, y, offset: (y * card.width + x) * 4 });
    }
  }
  return result;
}

// The backdrop's checker cells are half the image wide with a corner at its
// centre: over the sphere's disk, the pixels of light cells minus those of
// dark cells. Which cells are light, the corners outside the sphere tell.
// Through glass the backdrop shows and this is well above zero; an opaque
// sphere hides it.
function backdropContrast(card) {
  const cell = card.width / 2;
  const corner = (x, y) => luminance(card.pixels, (y * card.width + x) * 4);
  const topLeftIsLight = corner(2, 2) > corner(card.width - 3, 2);
  let light = 0;
  let lightCount = 0;
  let dark = 0;
  let darkCount = 0;
  for (const { x, y, offset } of diskPixels(card, 0.3)) {
    const isLight = ((Math.floor(x / cell) + Math.floor(y / cell)) % 2 === 0) === topLeftIsLight;
    const value = luminance(card.pixels, offset);
    if (isLight) {
      light += value;
      lightCount += 1;
    } else {
      dark += value;
      darkCount += 1;
    }
  }
  return light / lightCount - dark / darkCount;
}

async function checkSample(page, cards) {
  const byId = Object.fromEntries(cards.map((card) => [card.id, card]));
  for (const id of ['brick', 'frosted-glass', 'brushed-steel']) check(byId[id], `sample: no card for ${id}`);
  for (const card of cards) {
    check(card.drawn === 'sphere', `sample: ${card.id} shows no sphere (${card.notes.join('; ')})`);
    check(!card.blank, `sample: the image of ${card.id} is blank`);
    // The document's property names, its own visible on the card, those of
    // connected materials folded below.
    const documentJson = JSON.parse(card.document);
    for (const [materialId, material] of Object.entries(documentJson.materials)) {
      for (const section of Object.values(material.properties)) {
        for (const name of Object.keys(section)) {
          const text = materialId === documentJson.userassets[0] ? card.visibleText : card.text;
          check(text.includes(name), `sample: ${card.id} does not show the property ${name}`);
        }
      }
    }
  }
  if (byId.brick) {
    let red = 0;
    let green = 0;
    let blue = 0;
    const disk = diskPixels(byId.brick, 0.25);
    for (const { offset } of disk) {
      red += byId.brick.pixels[offset];
      green += byId.brick.pixels[offset + 1];
      blue += byId.brick.pixels[offset + 2];
    }
    check(red > 1.3 * green && red > 1.3 * blue, `sample: the brick is not red-dominant (${red}, ${green}, ${blue})`);
  }
  if (byId['frosted-glass'] && byId.brick && byId['brushed-steel']) {
    const glass = backdropContrast(byId['frosted-glass']);
    const opaque = Math.max(Math.abs(backdropContrast(byId.brick)), Math.abs(backdropContrast(byId['brushed-steel'])));
    console.log(`backdrop through the sphere: glass ${glass.toFixed(1)}, opaque at most ${opaque.toFixed(1)}`);
    check(glass > 4 && glass > 2 * opaque, `sample: the frosted glass does not show the backdrop (${glass} vs ${opaque})`);
  }
  // A drag turns the sphere: the brick's image changes, and only its own.
  const images = () => page.evaluate(() => [...document.querySelectorAll('.card canvas')].map((canvas) => canvas.toDataURL()));
  const before = await images();
  const box = await page.locator('.card[data-id="brick"] canvas').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 60, box.y + box.height / 2 + 10, { steps: 4 });
  await page.mouse.up();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const after = await images();
  const brickAt = cards.findIndex((card) => card.id === 'brick');
  check(brickAt >= 0 && before[brickAt] !== after[brickAt], 'sample: dragging the brick does not turn it');
  check(before.every((image, i) => i === brickAt || image === after[i]), 'sample: a drag changed another card');
  const scripts = await page.evaluate(() => document.scripts.length);
  check(scripts === 2, `sample: the page holds ${scripts} script elements`);
}

async function checkMany(page, cards) {
  check(cards.length === 500, `many: ${cards.length} cards, not 500`);
  const drawn = cards.filter((card) => card.drawn === 'sphere' && !card.blank).length;
  check(drawn === 500, `many: ${drawn} of 500 cards drawn`);
  const hostile = cards.find((card) => card.id === 'material-7');
  check(hostile && hostile.name === '<script>alert(1)</script>', 'many: the hostile name is not shown as text');
  const page_ = await page.evaluate(() => ({ scripts: document.scripts.length, alerted: Boolean(window.norvaAlerted),
    title: document.title }));
  check(page_.scripts === 2 && !page_.alerted, `many: a library text ran as script (${JSON.stringify(page_)})`);
  const missing = cards.find((card) => card.id === 'material-11');
  check(missing && missing.placeholders === 1, 'many: the missing texture shows no placeholder');
  check(missing && missing.notes.some((note) => note.includes('maps/lost.png')), 'many: no note on the missing texture');
}

function goldenPath(id) {
  return join(source, 'tests', 'preview', 'goldens', `${id}.png`);
}

function cardPng(card) {
  const png = new PNG({ width: card.width, height: card.height });
  png.data = Buffer.from(card.pixels);
  return png;
}

function compareGoldens(cards) {
  for (const card of cards) {
    const file = goldenPath(card.id);
    if (!existsSync(file)) {
      failures.push(`golden ${file} is missing (make them with tests/preview/remake-goldens.sh)`);
      continue;
    }
    const golden = PNG.sync.read(readFileSync(file));
    if (golden.width !== card.width || golden.height !== card.height) {
      failures.push(`golden ${card.id}: ${golden.width}x${golden.height}, the card ${card.width}x${card.height}`);
      continue;
    }
    const differing = pixelmatch(golden.data, Buffer.from(card.pixels), null, card.width, card.height, { threshold: 0.1 });
    // Rendering is deterministic for one Chromium; the tolerance covers
    // another build's rounding, not a changed material.
    const share = differing / (card.width * card.height);
    check(share <= 0.01, `golden ${card.id}: ${(share * 100).toFixed(2)} % of the pixels differ`);
  }
}

async function remakeGoldens(page, cards) {
  mkdirSync(join(source, 'tests', 'preview', 'goldens'), { recursive: true });
  for (const card of cards) writeFileSync(goldenPath(card.id), PNG.sync.write(cardPng(card)));
  mkdirSync(join(source, 'docs', 'images'), { recursive: true });
  await page.screenshot({ path: join(source, 'docs', 'images', 'gallery.png'), clip: { x: 0, y: 0, width: 1000, height: 620 } });
  console.log('goldens and docs/images/gallery.png made anew');
}
