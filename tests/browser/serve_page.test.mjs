// SPDX-License-Identifier: Apache-2.0
// The serve page in a real browser: Debian's chromium driven by Playwright (playwright-core, which
// downloads no browser), against `colorphrase serve` on a free loopback port. Each step saves a
// screenshot under the build directory so that a person can look at what the test saw.
//
// COLORPHRASE_PROGRAM names the colorphrase program; SCREENSHOT_DIR where the pictures go.
import {spawn, execFileSync} from 'node:child_process';
import {accessSync, constants, mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {delimiter, join} from 'node:path';
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {chromium} from 'playwright-core';

const program = process.env.COLORPHRASE_PROGRAM;
const shots = process.env.SCREENSHOT_DIR;
assert.ok(program && shots, 'COLORPHRASE_PROGRAM and SCREENSHOT_DIR must be set (ctest sets them)');
rmSync(shots, {recursive: true, force: true});
mkdirSync(shots, {recursive: true});

// Debian's chromium, found on PATH.
function findChromium() {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('chromium is not on PATH: scripts/install-deps installs the Debian package');
}

let server;
let url;
let browser;
let page;

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(program, ['serve', '--port', '0', '--max-upload-mb', '1'], {stdio: ['ignore', 'pipe', 'pipe']});
    let output = '';
    const timer = setTimeout(() => reject(new Error(`the server did not start: ${output}`)), 20000);
    const collect = (chunk) => {
      output += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\//.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve({child, url: match[0], output: () => output});
      }
    };
    child.stdout.on('data', collect);
    child.stderr.on('data', collect);
    child.on('exit', (code) => reject(new Error(`the server exited (${code}): ${output}`)));
  });
}

before(async () => {
  server = await startServer();
  url = server.url;
  browser = await chromium.launch({executablePath: findChromium()});
  const context = await browser.newContext({viewport: {width: 1200, height: 900}, acceptDownloads: true});
  page = await context.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
});

after(async () => {
  if (browser) await browser.close();
  if (server) {
    const exited = new Promise((resolve) => server.child.once('exit', resolve));
    server.child.removeAllListeners('exit');
    server.child.kill('SIGINT');
    const code = await exited;
    assert.equal(code, 0, 'Ctrl-C stops the server cleanly');
  }
});

let step = 0;
async function screenshot(name) {
  step += 1;
  await page.screenshot({path: join(shots, `${String(step).padStart(2, '0')}-${name}.png`)});
}

// Waits until the preview shows a finished render whose settings include `wanted` (the page's
// policy allows no code from strings, so the test compares members rather than run a predicate).
async function renderedWhere(wanted) {
  const handle = await page.waitForFunction((expected) => {
    const stage = document.getElementById('stage');
    if (stage.dataset.busy !== 'false' || !stage.dataset.rendered) return null;
    const rendered = JSON.parse(stage.dataset.rendered);
    return Object.entries(expected).every(([key, value]) => rendered[key] === value) ? rendered : null;
  }, wanted, {timeout: 10000});
  return handle.jsonValue();
}

// Waits until the editor shows the explanation of `text`.
async function explained(text) {
  await page.waitForFunction((t) => document.getElementById('phrase').dataset.explained === t, text);
}

// Runs in the page: each source (a selector of an image element or a data: address) drawn on a
// canvas, then either compared (`compare`: the size of each and, for two, how many bytes differ;
// the arrays are too big to send to the test quickly) or the first given as a PNG data address
// (`png`: the page's policy lets it fetch nothing but its own server, not even its own blob
// addresses). An element whose picture the page swaps while it is being decoded (a render that
// lands just then) rejects with an EncodingError; it is decoded again at its new picture.
async function imagesInPage({sources, as}) {
  const drawn = async (source) => {
    let image;
    if (source.startsWith('data:')) {
      image = new Image();
      image.src = source;
    } else {
      image = document.querySelector(source);
    }
    for (let attempt = 1; ; attempt++) {
      const src = image.src;
      try {
        await image.decode();
        if (image.src === src) break;
      } catch (error) {
        if (image.src === src || attempt === 20) throw error;
      }
    }
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    canvas.getContext('2d', {willReadFrequently: true}).drawImage(image, 0, 0);
    return canvas;
  };
  const canvases = await Promise.all(sources.map(drawn));
  if (as === 'png') return canvases[0].toDataURL('image/png');
  const images = canvases.map((c) => c.getContext('2d').getImageData(0, 0, c.width, c.height));
  const sizes = images.map((i) => [i.width, i.height]);
  let differing = 0;
  if (images.length === 2 && images[0].data.length === images[1].data.length) {
    const [a, b] = images.map((i) => i.data);
    for (let k = 0; k < a.length; k++) if (a[k] !== b[k]) differing++;
  } else {
    differing = -1;
  }
  // A digest of the first, to tell later whether it changed.
  let digest = 2166136261;
  for (const byte of images[0].data) digest = Math.imul(digest ^ byte, 16777619) >>> 0;
  return {sizes, differing, digest};
}

async function comparePixels(...sources) {
  return page.evaluate(imagesInPage, {sources, as: 'compare'});
}

// An image element's pixels as a PNG file.
async function pngOfImage(selector) {
  const dataUrl = await page.evaluate(imagesInPage, {sources: [selector], as: 'png'});
  return Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');
}

function run(args) {
  return execFileSync(program, args, {stdio: ['ignore', 'pipe', 'pipe']});
}

test('the page opens on the chart with the example phrase understood', async () => {
  await page.goto(url);
  await renderedWhere({phrase: 'Make dark reds a lot more vivid.'});
  await page.waitForSelector('#rules li .strength');
  await screenshot('opened');
});

test('typing a phrase changes the preview, to exactly the library bytes for the scaled chart', async () => {
  const phrase = 'Make colors a lot more contrasty.';
  const old = (await comparePixels('#split-after')).digest;
  await page.fill('#phrase', '');
  await page.locator('#phrase').pressSequentially(phrase, {delay: 12});
  const rendered = await renderedWhere({phrase: 'Make colors a lot more contrasty.'});
  assert.notEqual((await comparePixels('#split-after')).digest, old, 'the preview changed');
  await screenshot('typed');

  // The library's bytes: the page's own "before" picture (the chart scaled to the view) run
  // through `colorphrase apply`, compared pixel for pixel.
  const scaled = join(shots, 'scaled-chart.png');
  const reference = join(shots, 'scaled-chart-reference.png');
  writeFileSync(scaled, await pngOfImage('#split-before'));
  run(['apply', scaled, reference, '--phrase', phrase, '--quiet']);
  const compared = await comparePixels(
      '#split-after', `data:image/png;base64,${readFileSync(reference).toString('base64')}`);
  assert.equal(compared.sizes[0][0], rendered.width);
  assert.ok(rendered.width < 768, `the view is narrower than the chart (${rendered.width} px)`);
  assert.deepEqual(compared.sizes[0], compared.sizes[1]);
  assert.equal(compared.differing, 0, 'preview pixels are the library bytes');
});

test('a word not understood is underlined, and a suggestion fixes it in one click', async () => {
  await page.fill('#phrase', 'Make the reds more vivid.');
  await explained('Make the reds more vivid.');
  const mark = page.locator('#phrase-backdrop mark');
  await mark.waitFor();
  assert.equal(await mark.textContent(), 'the');
  const problem = await page.textContent('#problem');
  assert.match(problem, /“the”/);
  const suggestion = page.locator('#suggestions button.suggestion').first();
  await suggestion.waitFor();
  assert.match(await suggestion.textContent(), /leave out “the”/);
  await screenshot('not-understood');

  await suggestion.click();
  await explained('Make reds more vivid.');
  assert.equal(await page.inputValue('#phrase'), 'Make reds more vivid.');
  assert.equal(await page.locator('#phrase-backdrop mark').count(), 0);
  const rule = await page.textContent('#rules li');
  assert.match(rule, /class red colors/);
  assert.match(rule, /strength/);
  await renderedWhere({phrase: 'Make reds more vivid.'});
  await screenshot('fixed');
});

test('the phrase assistant rewrites the way people type, in one click', async () => {
  await page.fill('#phrase', 'Make the reds warmer!');
  await explained('Make the reds warmer!');
  const rewrite = page.locator('#suggestions button.rewrite');
  await rewrite.waitFor();
  assert.match(await rewrite.textContent(), /Make reds more warm\./);
  await screenshot('assistant-rewrite');
  await rewrite.click();
  await explained('Make reds more warm.');
  assert.match(await page.textContent('#rules li'), /effect warm/);
  assert.equal(await page.locator('#suggestions button.rewrite').count(), 0);
});

test('completion offers what may come next', async () => {
  await page.fill('#phrase', 'Make reds more viv');
  await page.locator('#phrase').press('End');
  const choice = page.locator('#completions button', {hasText: 'vivid.'});
  await choice.waitFor();
  await screenshot('completion');
  await choice.click();
  await explained('Make reds more vivid. ');
  assert.equal(await page.inputValue('#phrase'), 'Make reds more vivid. ');
});

test('moving a tone slider renders again', async () => {
  const old = (await comparePixels('#split-after')).digest;
  const slider = page.locator('#tone-contrast');
  await slider.focus();
  for (let i = 0; i < 30; i++) await slider.press('ArrowRight');
  await renderedWhere({tone: '0,0.3,0,0,0,0'});
  assert.notEqual((await comparePixels('#split-after')).digest, old);
  assert.match(await page.textContent('output[for=tone-contrast]'), /\+0\.30/);
  assert.match(page.url(), /tone=0%2C0\.3%2C0/);
  await screenshot('tone');
});

test('the views: side by side, and where it changed with its scale', async () => {
  await page.click('button[data-view=side]');
  await renderedWhere({view: 'after'});
  await screenshot('side-by-side');
  await page.click('button[data-view=change]');
  await renderedWhere({view: 'change'});
  assert.match(await page.textContent('#legend-max'), /levels/);
  await screenshot('where-it-changed');
  await page.click('button[data-view=split]');
  await renderedWhere({view: 'after'});
});

test('a corrupt upload gets a clear message, and the page goes on working', async () => {
  const corrupt = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(300, 7)]);
  await page.setInputFiles('#image-file', {name: 'broken.png', mimeType: 'image/png', buffer: corrupt});
  await page.waitForFunction(() => document.getElementById('status').classList.contains('error'));
  const status = await page.textContent('#status');
  assert.match(status, /broken\.png: .*corrupt/);
  await screenshot('corrupt-upload');

  // Too big for the server (--max-upload-mb 1): said before anything is sent.
  await page.setInputFiles('#image-file', {name: 'huge.png', mimeType: 'image/png', buffer: Buffer.alloc(2 << 20, 1)});
  await page.waitForFunction(() => /huge\.png/.test(document.getElementById('status').textContent));
  assert.match(await page.textContent('#status'), /huge\.png: the file is 2 MiB; images of up to 1 MiB/);
  await page.fill('#phrase', 'Make reds a lot more vivid.');
  await renderedWhere({phrase: 'Make reds a lot more vivid.'});
});

test('an image picked from disk is opened and previewed', async () => {
  const picked = readFileSync(join(shots, 'scaled-chart.png'));
  await page.setInputFiles('#image-file', {name: 'my photo.png', mimeType: 'image/png', buffer: picked});
  const id = await page.waitForFunction(() => {
    const select = document.getElementById('image-select');
    return select.value.startsWith('u') ? select.value : null;
  });
  const rendered = await renderedWhere({image: await id.jsonValue()});
  assert.ok(rendered.width <= 696);
  assert.match(await page.textContent('#image-select'), /my photo\.png \(696 × 522\)/);
  await screenshot('picked-image');
});

test('the .cube download is the file colorphrase lut writes', async () => {
  const downloaded = page.waitForEvent('download');
  await page.click('button[data-download=cube]');
  const download = await downloaded;
  const saved = join(shots, 'page.cube');
  await download.saveAs(saved);
  assert.equal(download.suggestedFilename(), 'colorphrase.cube');
  const reference = join(shots, 'reference.cube');
  run(['lut', '--phrase', 'Make reds a lot more vivid.', '--tone', '0,0.3,0,0,0,0', '--format', 'cube', reference]);
  assert.ok(readFileSync(saved).equals(readFileSync(reference)), 'the same bytes as colorphrase lut');
  await screenshot('downloaded-cube');
});

test('the address reproduces the page', async () => {
  const link = page.url();
  const second = await page.context().newPage();
  await second.goto(link);
  await second.waitForFunction(() => document.getElementById('stage').dataset.busy === 'false' &&
      document.getElementById('stage').dataset.rendered);
  assert.equal(await second.inputValue('#phrase'), 'Make reds a lot more vivid.');
  assert.equal(await second.inputValue('#tone-contrast'), '0.3');
  await second.close();
});
