// SPDX-License-Identifier: Apache-2.0
// The page's wiring: state from the address bar, the editor, the tone and mimic controls, the
// preview, image choice (the chart, command-line images, uploads by picking or dropping), and
// downloads.
import * as api from './api.js';
import {MimicEditor, ToneSliders} from './controls.js';
import {PhraseEditor} from './editor.js';
import {Preview} from './preview.js';
import {passSettings, readState, writeState} from './state.js';

const $ = (id) => document.getElementById(id);

const state = readState();
let images = [];
let limits = {};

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
}, (error, done) => {
  if (error) {
    if (error.member === 'mimic') mimic.showProblem(error.message);
    setStatus(error.message, true);
    return;
  }
  mimic.showProblem('');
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

const tone = new ToneSliders($('tone-sliders'), $('tone-reset'), state.tone, (values) => {
  state.tone = values;
  changed();
});
const mimic = new MimicEditor({
  panel: $('mimic-panel'),
  checkbox: $('mimic-on'),
  textarea: $('mimic'),
  file: $('mimic-file'),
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

function chooseImage(id) {
  const image = images.find((i) => i.id === id);
  if (!image) return false;
  state.image = id;
  preview.setImage(image.width);
  $('image-select').value = id;
  changed();
  return true;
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
    chooseImage(image.id);
    if (image.notes.length) setStatus(`${image.name}: ${image.notes.join('; ')}`);
  } catch (error) {
    setStatus(`${file.name}: ${error.message}`, true);
  }
}

$('image-select').addEventListener('change', (event) => chooseImage(event.target.value));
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
  for (const tab of document.querySelectorAll('button[data-view]'))
    tab.setAttribute('aria-selected', String(tab.dataset.view === view));
  preview.setView(view);
  writeState(state);
}

for (const button of document.querySelectorAll('[data-download]')) {
  button.addEventListener('click', async () => {
    const format = button.dataset.download;
    button.disabled = true;
    setStatus(`Preparing the ${button.textContent} download…`);
    try {
      const file = await api.download(passSettings(state), format);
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
  });
}

// ---- start -------------------------------------------------------------------------------------

async function start() {
  const [vocabulary, list, scale] = await Promise.all([api.vocabulary(), api.images(), api.changeScale()]);
  images = list.images;
  limits = list.limits;
  $('legend-bar').style.background =
      `linear-gradient(to right, ${scale.stops.map((c) => `rgb(${c.join(',')})`).join(', ')})`;
  const wanted = state.image;
  showImages();
  if (!chooseImage(wanted)) {
    chooseImage('chart');
    setStatus('The image this link names is no longer on the server (uploads last while it runs); showing the chart.', true);
  }
  const editor = new PhraseEditor({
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
  showView(state.view);
  editor.set(state.phrase);
}

start().catch((error) => setStatus(`The page could not start: ${error.message}`, true));
