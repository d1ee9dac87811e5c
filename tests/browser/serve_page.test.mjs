// SPDX-License-Identifier: Apache-2.0
// The serve page in a real browser: Debian's chromium driven by Playwright (playwright-core, which
// downloads no browser), against `colorphrase serve` on a free loopback port. Each step saves a
// screenshot under the build directory so that a person can look at what the test saw: typing,
// suggestions, the views, uploads and downloads, where a sentence acts and what reaches a pixel,
// settings that say what they do, copy as and presets, a run by keyboard alone, the page at
// 390 px and axe-core's accessibility check.
//
// COLORPHRASE_PROGRAM names the colorphrase program; SCREENSHOT_DIR where the pictures go.
import {spawn, execFileSync} from 'node:child_process';
import {accessSync, constants, mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {delimiter, join} from 'node:path';
import {deflateSync} from 'node:zlib';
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
    const presets = new URL('../../examples/presets', import.meta.url).pathname;
    const child = spawn(program, ['serve', '--port', '0', '--max-upload-mb', '1', '--preset-dir', presets],
        {stdio: ['ignore', 'pipe', 'pipe']});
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

// An ICC header carries the second it was made (bytes 24 to 35) and, from it, the profile ID
// (bytes 84 to 99): two profiles made a second apart differ there only.
function dateless(bytes, format) {
  if (!format.startsWith('icc')) return bytes;
  const copy = Buffer.from(bytes);
  copy.fill(0, 24, 36);
  copy.fill(0, 84, 100);
  return copy;
}

// The page's LUT downloads, each the file `colorphrase lut` writes for the page's settings.
const lutDownloads = [
  {format: 'cube', file: 'colorphrase.cube', shot: 'downloaded-cube'},
  {format: 'icc-input', file: 'colorphrase-input.icc', shot: 'downloaded-icc-input'},
];

for (const {format, file, shot} of lutDownloads) {
  test(`the ${format} download is the file colorphrase lut writes`, async () => {
    const downloaded = page.waitForEvent('download');
    await page.click(`button[data-download=${format}]`);
    const download = await downloaded;
    const saved = join(shots, `page.${format}`);
    await download.saveAs(saved);
    assert.equal(download.suggestedFilename(), file);
    const reference = join(shots, `reference.${format}`);
    run(['lut', '--phrase', 'Make reds a lot more vivid.', '--tone', '0,0.3,0,0,0,0', '--format', format, reference]);
    assert.ok(dateless(readFileSync(saved), format).equals(dateless(readFileSync(reference), format)),
      'the same bytes as colorphrase lut');
    await screenshot(shot);
  });
}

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

// ---- the workbench: where a sentence acts, settings that explain themselves, carrying it on ----

// A PNG of RGB rows, written here so that the test knows every pixel: sky above, skin below on
// the left, foliage below on the right.
function drawnPng(width, height) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) {
      const t = x / (width - 1);
      let colour;
      if (y < height / 2) colour = [Math.round(150 - 40 * t), Math.round(190 - 30 * t), Math.round(225 - 5 * t)];
      else if (x < width / 2) colour = [Math.round(205 - 20 * t), Math.round(145 - 20 * t), Math.round(115 - 20 * t)];
      else colour = [70, Math.round(100 + 20 * t), 45];
      row.set(colour, 1 + x * 3);
    }
    rows.push(row);
  }
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// Runs in the page: the RGBA samples of an image element at the given pixels.
async function samplesInPage({selector, points}) {
  const image = document.querySelector(selector);
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(image, 0, 0);
  return points.map(([x, y]) => [...context.getImageData(x, y, 1, 1).data]);
}

async function api(path, body) {
  const response = await fetch(new URL(path, url), {method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify(body)});
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
  return response.json();
}

const skinPhrase = 'Make skin tones more warm.';
let drawnId = '';

test('where a sentence acts: the mask of skin tones covers the skin and not the sky, with the core\'s weights', async () => {
  await page.setInputFiles('#image-file', {name: 'skin and sky.png', mimeType: 'image/png', buffer: drawnPng(240, 160)});
  const id = await page.waitForFunction(() => {
    const select = document.getElementById('image-select');
    return select.selectedOptions[0] && /skin and sky/.test(select.selectedOptions[0].textContent) ? select.value : null;
  });
  drawnId = await id.jsonValue();
  await page.fill('#phrase', skinPhrase);
  await explained(skinPhrase);
  await page.click('#rules button.where');
  const rendered = await renderedWhere({view: 'weight', rule: 0, phrase: skinPhrase});
  assert.equal(rendered.width, 240, 'the drawn picture is shown at its own size');
  assert.equal(await page.getAttribute('#rules button.where', 'aria-pressed'), 'true');
  assert.match(await page.textContent('#weight-max'), /largest here [01]\.\d\d/);

  // Sky (top), skin (bottom left), foliage (bottom right): the mask's opacity is the core's
  // weight for the same pixel, as /api/pixel computes it.
  const points = [[20, 20], [200, 40], [30, 120], [90, 140], [200, 130]];
  const samples = await page.evaluate(samplesInPage, {selector: '#weight-mask', points});
  const weights = [];
  for (const [x, y] of points) {
    const reach = await api('/api/pixel', {image: drawnId, phrase: skinPhrase, width: 240, x, y});
    weights.push(reach.rules[0]);
  }
  samples.forEach(([, , , alpha], i) => assert.equal(alpha, Math.round(weights[i] * 255), `opacity at ${points[i]}`));
  assert.deepEqual(samples.map((s) => s[3] > 200), [false, false, true, true, false], 'skin covered, sky and foliage not');
  assert.equal(samples[0][3], 0);
  await screenshot('where-it-acts');
});

test('pointing at a sky pixel shows its colour and offers a sky class', async () => {
  const box = await page.locator('#weight-before').boundingBox();
  await page.mouse.move(box.x + box.width * 0.2, box.y + box.height * 0.15);
  const info = page.locator('#pixel-info');
  await page.waitForFunction(() => /sky-blue colors/.test(document.getElementById('pixel-info').textContent));
  assert.match(await info.textContent(), /red \d+, green \d+, blue \d+/);
  assert.match(await info.textContent(), /“Make skin tones more warm\.” 0\.00/);
  const start = page.locator('#pixel-info button', {hasText: 'sky blues'}).first();
  await start.waitFor();
  await screenshot('pointing-at-sky');
  await page.locator('.viewer').screenshot({path: join(shots, 'readme-where-it-acts.png')});
  const offered = await start.getAttribute('data-start');
  await start.click();
  await explained(`${skinPhrase} ${offered}`);
  assert.equal(await page.inputValue('#phrase'), `${skinPhrase} ${offered}`);
  await page.fill('#phrase', skinPhrase);
  await explained(skinPhrase);
});

test('settings say what they do: tone ends in words, a clamped address value, named mimic numbers, the assistant\'s reason', async () => {
  const second = await page.context().newPage();
  await second.goto(`${url}?phrase=make%20it%20pop&tone=0,0,0,5,0,0`);
  await second.waitForFunction(() => document.getElementById('phrase').dataset.explained === 'make it pop');
  assert.equal(await second.inputValue('#tone-red'), '1');
  assert.match(await second.textContent('#tone-note'), /red 5 is outside −1 … 1, so it is 1 here/);
  assert.match(await second.textContent('#tone-red-ends'), /more red.*more cyan/);
  assert.equal(await second.getAttribute('#tone-red', 'aria-valuetext'), '+1.00, more cyan');
  assert.match(await second.textContent('#problem'), /No rewrite: .*pop.* could mean more vivid or more contrasty/);
  await second.click('#mimic-panel summary');
  await second.check('#mimic-on');
  assert.match(await second.textContent('#mimic-names'), /curve0.*yellow becomes: blue0/s);
  await second.screenshot({path: join(shots, `${String(++step).padStart(2, '0')}-settings-explained.png`), fullPage: true});
  // What the server cannot keep of an image is said, and stays said: a wide-gamut photo's profile.
  const wide = '/usr/share/libjxl-testdata/external/wide-gamut-tests/P3-sRGB-blue.png';
  await second.setInputFiles('#image-file', {name: 'P3-sRGB-blue.png', mimeType: 'image/png', buffer: readFileSync(wide)});
  await second.waitForFunction(() => /P3-sRGB-blue\.png: .*profile/.test(document.getElementById('notes').textContent));
  await second.evaluate(() => window.scrollTo(0, 0));
  await second.screenshot({path: join(shots, `${String(++step).padStart(2, '0')}-what-is-lost.png`)});
  await second.goto(`${url}?image=u0000000000000000`);
  await second.waitForFunction(() => /no longer on the server/.test(document.getElementById('notes').textContent));
  assert.equal(await second.inputValue('#image-select'), 'chart');
  await second.close();
});

test('copy as: the texts are the server\'s for the page\'s settings, and a preset is used and saved', async () => {
  // The page still has the contrast of the tone test.
  const expected = await api('/api/copy-as', {image: drawnId, phrase: skinPhrase, tone: '0,0.3,0,0,0,0'});
  for (const kind of ['apply', 'lp', 'printer_app', 'python']) {
    await page.click(`[data-copy=${kind}]`);
    await page.waitForFunction((k) => document.getElementById('copy-text').dataset.kind === k, kind);
    assert.equal(await page.textContent('#copy-text'), expected[kind]);
  }
  assert.equal(expected.apply, "colorphrase apply 'skin and sky.png' 'skin and sky-colorphrase.png' " +
      "--phrase 'Make skin tones more warm.' --tone 0,0.3,0,0,0,0");
  await screenshot('copy-as');

  await page.selectOption('#preset-select', 'WarmSkin');
  await page.click('#preset-use');
  await page.waitForFunction(() => /skin tones a little more warm/.test(document.getElementById('phrase').value));
  await page.click('#preset-save summary');
  await page.fill('#preset-name', 'MyLook');
  const downloaded = page.waitForEvent('download');
  await page.click('#preset-download');
  const download = await downloaded;
  assert.equal(download.suggestedFilename(), 'MyLook.preset');
  const saved = join(shots, 'MyLook.preset');
  await download.saveAs(saved);
  const text = readFileSync(saved, 'utf8');
  assert.match(text, /name: MyLook/);
  assert.match(text, /phrase: Make skin tones a little more warm\./);
  await page.fill('#phrase', skinPhrase);
  await explained(skinPhrase);
});

// Presses Tab until `selector` has the focus, which must be visible; returns how many presses.
async function tabTo(target, selector, limit = 120) {
  for (let presses = 1; presses <= limit; presses++) {
    await target.keyboard.press('Tab');
    const found = await target.evaluate((s) => {
      const active = document.activeElement;
      if (!active || !active.matches(s)) return null;
      return getComputedStyle(active).outlineStyle;
    }, selector);
    if (found !== null) {
      assert.notEqual(found, 'none', `${selector} shows its focus`);
      return presses;
    }
  }
  throw new Error(`Tab never reached ${selector}`);
}

test('by keyboard alone: open an image, type a phrase, take the rewrite, download the result', async () => {
  const context = await browser.newContext({viewport: {width: 1200, height: 900}, acceptDownloads: true});
  const keys = await context.newPage();
  await keys.goto(`${url}?phrase=`);
  await keys.waitForFunction(() => document.getElementById('stage').dataset.busy === 'false');
  const shot = async (name) => keys.screenshot({path: join(shots, `${String(++step).padStart(2, '0')}-keyboard-${name}.png`)});

  // Asked for before the key is pressed: the browser opens its own dialog unless the test has
  // taken the file chooser over by then.
  const chooser = keys.waitForEvent('filechooser');
  await tabTo(keys, '#image-open');
  await keys.keyboard.press('Enter');
  await (await chooser).setFiles({name: 'keyboard.png', mimeType: 'image/png', buffer: drawnPng(120, 80)});
  await keys.waitForFunction(() => /keyboard\.png/.test(document.getElementById('image-select').selectedOptions[0].textContent));
  await shot('opened');

  await tabTo(keys, '#phrase');
  await keys.keyboard.type('Make the skin tones warmer!', {delay: 5});
  await keys.waitForFunction(() => document.getElementById('phrase').dataset.explained === 'Make the skin tones warmer!');
  await keys.locator('#suggestions button.rewrite').waitFor();
  await shot('typed');
  await tabTo(keys, '#suggestions button.rewrite');
  await keys.keyboard.press('Enter');
  await keys.waitForFunction(() => document.getElementById('phrase').dataset.explained === 'Make skin tones more warm.');
  await shot('rewritten');

  await tabTo(keys, '[data-download=png]');
  const downloaded = keys.waitForEvent('download');
  await keys.keyboard.press('Enter');
  const download = await downloaded;
  assert.equal(download.suggestedFilename(), 'keyboard-adjusted.png');
  await shot('downloaded');

  // The weight view and its picture, whose pixel the arrow keys move.
  await tabTo(keys, 'button[data-view=weight]');
  await keys.keyboard.press('Enter');
  await tabTo(keys, '#weight-picture');
  await keys.keyboard.press('ArrowRight');
  await keys.waitForFunction(() => /Pixel \d+, \d+/.test(document.getElementById('pixel-info').textContent));
  await shot('pointing');
  await context.close();
});

test('at 390 px every control is on the screen and nothing is cut off', async () => {
  const context = await browser.newContext({viewport: {width: 390, height: 844}});
  const narrow = await context.newPage();
  await narrow.goto(url);
  await narrow.waitForFunction(() => document.getElementById('stage').dataset.busy === 'false' &&
      document.getElementById('stage').dataset.rendered);
  await narrow.click('#mimic-panel summary');
  await narrow.click('#preset-save summary');
  const outside = await narrow.evaluate(() => {
    const controls = document.querySelectorAll('button, select, textarea, input:not([type=file]), summary');
    const wide = document.documentElement.scrollWidth;
    const off = [];
    for (const control of controls) {
      const box = control.getBoundingClientRect();
      if (control.closest('[hidden]') || getComputedStyle(control).display === 'none' || box.width === 0) continue;
      if (box.left < 0 || box.right > 390) off.push(`${control.id || control.textContent.trim().slice(0, 20)} ${box.left}..${box.right}`);
    }
    return {wide, off};
  });
  assert.ok(outside.wide <= 390, `the page is ${outside.wide} px wide`);
  assert.deepEqual(outside.off, []);
  await narrow.screenshot({path: join(shots, `${String(++step).padStart(2, '0')}-390px.png`), fullPage: true});
  await context.close();
});

test('axe-core finds no serious accessibility violation', async () => {
  // The page's policy admits no script but its own, so this one page is opened without it.
  const context = await browser.newContext({viewport: {width: 1200, height: 900}, bypassCSP: true});
  const checked = await context.newPage();
  await checked.goto(url);
  await checked.waitForFunction(() => document.getElementById('stage').dataset.busy === 'false' &&
      document.getElementById('stage').dataset.rendered);
  await checked.addScriptTag({content: readFileSync(new URL('./node_modules/axe-core/axe.min.js', import.meta.url), 'utf8')});
  for (const view of ['split', 'weight']) {
    await checked.click(`button[data-view=${view}]`);
    const result = await checked.evaluate(() => window.axe.run(document, {resultTypes: ['violations']}));
    const serious = result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(serious.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`), [], view);
  }
  await context.close();
});
