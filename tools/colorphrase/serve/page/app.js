// SPDX-License-Identifier: Apache-2.0
// The page's wiring: state from the address bar, the editor, the tone and mimic controls, the
// preview and where each sentence acts, image choice (the chart, command-line images, uploads by
// picking or dropping), notes on what was not done, presets, downloads and "copy as".
import * as api from './api.js';
import {MimicEditor, ToneSliders} from './controls.js';
import {PhraseEditor} from './editor.js';
import {PixelProbe} from './pointer.js';
import {Preview} from './preview.js';
import {passSettings, readState, writeState} from './state.js';

const $ = (id) => document.getElementById(id);

const state = readState();
let images = [];
let limits = {};
let ruled = [];  // the sentences that make rules: {rule, text}
let editor = null;

// Notes that stay until what they are about changes: things the page or the server did not do.
const notes = new Map();
function setNote(key, message) {
  if (message) notes.set(key, message);
  else notes.delete(key);
  const box = $('notes');
  box.hidden = notes.size === 0;
  box.replaceChildren(...[...notes.values()].map((text) => {
    const line = document.createElement('p');
    line.textContent = text;
    return line;
  }));
}

function setStatus(message, isError = false) {
  const status = $('status');
  status.textContent = message;
  status.classList.toggle('error', isError);
  status.setAttribute('role', isError ? 'alert' : 'status');
}

const preview = new Preview({
  stage: $('stage'),
  splitBefore: $('split-before'),
  splitAfter: $('split-after'),
  splitLine: $('split-line'),
  position: $('split-position'),
  sideBefore: $('side-before'),
  sideAfter: $('side-after'),
  changeMap: $('change-map'),
  legendMax: $('legend-max'),
  weightBefore: $('weight-before'),
  weightMask: $('weight-mask'),
  weightMax: $('weight-max'),
}, (error, done) => {
  if (error) {
    if (error.member === 'mimic') mimic.showProblem(error.message);
    if (error.code === 'unknown_image') {
      imageGone(state.image);
      return;
    }
    setStatus(error.message, true);
    return;
  }
  mimic.showProblem('');
  probe.refresh();
  const image = images.find((i) => i.id === state.image);
  setStatus(`${image ? image.name : state.image}: ${done.width} px across, rendered in ${done.milliseconds} ms`);
});

// The settings files exist only for the inputs that are set.
function showDownloads() {
  const settings = passSettings(state);
  const unset = {preset: settings.phrase === null, tone: !settings.tone, mimic: !settings.mimic};
  for (const [format, off] of Object.entries(unset)) {
    const button = document.querySelector(`[data-download=${format}]`);
    button.disabled = off;
    button.title = off ? `No ${format === 'preset' ? 'phrase' : format} is set` : '';
  }
}

function changed() {
  writeState(state);
  showDownloads();
  preview.update(passSettings(state));
}

// A tone from the address that the sliders cannot show is said, beside the sliders.
if (state.toneClamped.length) {
  $('tone-note').hidden = false;
  $('tone-note').textContent = 'From the address: ' + state.toneClamped.map((c) => (c.used === 'none'
    ? `the tone “${c.asked}” is not six numbers and was left out`
    : `${c.name} ${c.asked} is outside −1 … 1, so it is ${c.used} here`)).join('; ') + '.';
}

const tone = new ToneSliders($('tone-sliders'), $('tone-reset'), state.tone, (values) => {
  state.tone = values;
  changed();
});
const mimic = new MimicEditor({
  panel: $('mimic-panel'),
  checkbox: $('mimic-on'),
  textarea: $('mimic'),
  file: $('mimic-file'),
  open: $('mimic-open'),
  names: $('mimic-names'),
  problem: $('mimic-problem'),
}, state.mimicOn, state.mimic, (on, text) => {
  state.mimicOn = on;
  state.mimic = text;
  changed();
});

// ---- images ------------------------------------------------------------------------------------

function showImages() {
  const select = $('image-select');
  select.replaceChildren(...images.map((image) => {
    const option = document.createElement('option');
    option.value = image.id;
    option.textContent = `${image.name} (${image.width} × ${image.height})`;
    return option;
  }));
  select.value = state.image;
}

// What the server could not keep of an image (frames or pages dropped, a profile not kept...).
function showImageNotes(image) {
  const said = [...(image.notes || []), ...(image.lost || [])];
  setNote('image', said.length ? `${image.name}: ${said.join('; ')}` : '');
}

function chooseImage(id) {
  const image = images.find((i) => i.id === id);
  if (!image) return false;
  state.image = id;
  preview.setImage(image.width);
  $('image-select').value = id;
  showImageNotes(image);
  changed();
  return true;
}

// An upload the server no longer holds: said, and the chart shown instead.
function imageGone(id) {
  const image = images.find((i) => i.id === id);
  images = images.filter((i) => i.id !== id);
  showImages();
  chooseImage('chart');
  setNote('gone', `The image ${image ? `“${image.name}”` : `“${id}”`} is no longer on the server (uploads last while it runs, and the oldest are forgotten when many are sent); showing the chart. Open the file again to go on with it.`);
}

async function openFile(file) {
  // Refused here, before the file is sent, when the server would refuse it by its size.
  if (limits.upload_bytes && file.size > limits.upload_bytes) {
    const mib = (bytes) => `${Math.ceil(bytes / 1048576)} MiB`;
    setStatus(`${file.name}: the file is ${mib(file.size)}; images of up to ${mib(limits.upload_bytes)} can be opened here (colorphrase serve --max-upload-mb raises it)`, true);
    return;
  }
  setStatus(`Opening ${file.name}…`);
  try {
    const image = await api.upload(file);
    images.push(image);
    showImages();
    setNote('gone', '');
    chooseImage(image.id);
  } catch (error) {
    setStatus(`${file.name}: ${error.message}`, true);
  }
}

$('image-select').addEventListener('change', (event) => chooseImage(event.target.value));
$('image-open').addEventListener('click', () => $('image-file').click());
$('image-file').addEventListener('change', (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (file) openFile(file);
});

// Dropping a file anywhere on the page opens it.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  if (![...event.dataTransfer.types].includes('Files')) return;
  dragDepth++;
  $('drop-hint').hidden = false;
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) $('drop-hint').hidden = true;
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  $('drop-hint').hidden = true;
  const file = event.dataTransfer.files[0];
  if (file) openFile(file);
});

// ---- views and downloads -----------------------------------------------------------------------

for (const tab of document.querySelectorAll('[data-view]')) {
  if (tab.tagName !== 'BUTTON') continue;
  tab.addEventListener('click', () => showView(tab.dataset.view));
}

function showView(view) {
  state.view = view;
  if (view === 'weight' && ruled.length === 0) setStatus('No sentence makes a rule yet: there is nothing to show.');
  for (const tab of document.querySelectorAll('button[data-view]'))
    tab.setAttribute('aria-selected', String(tab.dataset.view === view));
  preview.setView(view);
  writeState(state);
}

for (const button of document.querySelectorAll('[data-download]'))
  button.addEventListener('click', () => saveDownload(button, button.dataset.download));

async function saveDownload(button, format, extra = {}) {
  button.disabled = true;
  setStatus(`Preparing the ${button.textContent} download…`);
  try {
    const file = await api.download(passSettings(state), format, extra);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(file.blob);
    link.download = file.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    setStatus(`Saved ${file.name}`);
  } catch (error) {
    setStatus(`${button.textContent}: ${error.message}`, true);
  } finally {
    button.disabled = false;
    showDownloads();
  }
}

// ---- where each sentence acts -----------------------------------------------------------------

function showRuleChoice(list) {
  ruled = list;
  const select = $('weight-rule');
  select.replaceChildren(...list.map((entry) => {
    const option = document.createElement('option');
    option.value = String(entry.rule);
    option.textContent = `${entry.rule + 1}. ${entry.text}`;
    return option;
  }));
  if (state.rule >= list.length) state.rule = 0;
  select.value = String(state.rule);
  select.disabled = list.length === 0;
  preview.setRule(state.rule);
  for (const button of document.querySelectorAll('button.where'))
    button.setAttribute('aria-pressed', String(state.view === 'weight' && Number(button.dataset.rule) === state.rule));
}

function showRule(rule) {
  state.rule = rule;
  $('weight-rule').value = String(rule);
  preview.setRule(rule);
  showView('weight');
  showRuleChoice(ruled);
}

$('weight-rule').addEventListener('change', (event) => showRule(Number(event.target.value)));

const probe = new PixelProbe({
  picture: $('weight-picture'),
  image: $('weight-before'),
  marker: $('weight-probe'),
  info: $('pixel-info'),
}, () => ({settings: passSettings(state), width: preview.shownWidth, rules: ruled}), (start) => {
  const text = state.phrase;
  const gap = text === '' || /\s$/.test(text) ? '' : ' ';
  editor.set(text + gap + start);
  const area = $('phrase');
  area.focus();
  area.setSelectionRange(area.value.length, area.value.length);
});

// ---- presets and copy as ----------------------------------------------------------------------

let presetList = [];

function showPresets(listing) {
  presetList = listing.presets || [];
  const select = $('preset-select');
  const none = document.createElement('option');
  none.value = '';
  none.textContent = presetList.length ? 'Choose a preset…' : 'No presets found';
  select.replaceChildren(none, ...presetList.map((preset) => {
    const option = document.createElement('option');
    option.value = preset.name;
    option.textContent = preset.description ? `${preset.name}: ${preset.description}` : preset.name;
    return option;
  }));
  $('preset-use').disabled = true;
  const broken = listing.errors || [];
  $('preset-about').textContent = broken.length ? `Left out: ${broken.join('; ')}` : '';
}

$('preset-select').addEventListener('change', () => {
  const preset = presetList.find((p) => p.name === $('preset-select').value);
  $('preset-use').disabled = !preset;
  $('preset-about').textContent = preset ? [preset.phrase, preset.tone && `tone ${preset.tone.join(' ')}`,
    preset.mimic && 'a mimic block'].filter(Boolean).join(' · ') : '';
});

// A preset's parts replace the page's; a part it leaves out is turned off, as it is elsewhere.
$('preset-use').addEventListener('click', () => {
  const preset = presetList.find((p) => p.name === $('preset-select').value);
  if (!preset) return;
  tone.set(preset.tone || [0, 0, 0, 0, 0, 0]);
  mimic.set(Boolean(preset.mimic), preset.mimic ? preset.mimic.join(' ') : mimic.text);
  editor.set(preset.phrase ?? '');
  setStatus(`Using the preset ${preset.name}`);
});

$('preset-download').addEventListener('click', () => {
  const name = $('preset-name').value.trim();
  if (!$('preset-name').checkValidity() || !name) {
    setStatus('A preset name is 1 to 64 letters, digits, - and _, beginning with a letter or digit.', true);
    $('preset-name').focus();
    return;
  }
  saveDownload($('preset-download'), 'preset-file', {name, description: $('preset-description').value.trim()});
});

const copyNames = {apply: 'colorphrase apply command', lp: 'CUPS lp options', printer_app: 'printer application options', python: 'Python call'};
for (const button of document.querySelectorAll('[data-copy]')) {
  button.addEventListener('click', async () => {
    const kind = button.dataset.copy;
    try {
      const texts = await api.copyAs(passSettings(state));
      const pre = $('copy-text');
      pre.hidden = false;
      pre.textContent = texts[kind];
      pre.dataset.kind = kind;
      try {
        await navigator.clipboard.writeText(texts[kind]);
        setStatus(`Copied the ${copyNames[kind]}`);
      } catch (_) {
        setStatus(`The ${copyNames[kind]} is below; the browser did not let the page copy it`);
      }
    } catch (error) {
      setStatus(`Copy as: ${error.message}`, true);
    }
  });
}

// ---- start -------------------------------------------------------------------------------------

async function start() {
  const [vocabulary, list, scale, presets] = await Promise.all([api.vocabulary(), api.images(), api.changeScale(),
    api.presets().catch(() => ({presets: [], errors: ['the server offers no presets']}))]);
  showPresets(presets);
  images = list.images;
  limits = list.limits;
  $('legend-bar').style.background =
      `linear-gradient(to right, ${scale.stops.map((c) => `rgb(${c.join(',')})`).join(', ')})`;
  const wanted = state.image;
  showImages();
  if (!chooseImage(wanted)) imageGone(wanted);
  editor = new PhraseEditor({
    textarea: $('phrase'),
    backdrop: $('phrase-backdrop'),
    problem: $('problem'),
    suggestions: $('suggestions'),
    completions: $('completions'),
    rules: $('rules'),
    summary: $('summary'),
  }, vocabulary, (text) => {
    state.phrase = text;
    changed();
  });
  editor.onRules = showRuleChoice;
  editor.onShowRule = showRule;
  showView(state.view);
  editor.set(state.phrase);
}

start().catch((error) => setStatus(`The page could not start: ${error.message}`, true));
