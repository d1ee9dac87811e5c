// SPDX-License-Identifier: Apache-2.0
// The six tone sliders, each with what its two ends do to the picture, and the mimic editor (19
// numbers, typed or read from a file, each named as it is read).
import {toneNames, toneRange} from './state.js';

// What each end of a slider does to the picture (docs/settings.md): the channel curves lower
// their channel as the number rises, so their right ends turn greys to the complement.
const toneEnds = {
  lightness: ['darker', 'lighter'],
  contrast: ['less contrast', 'more contrast'],
  chroma: ['greyer', 'more colourful'],
  red: ['more red', 'more cyan'],
  green: ['more green', 'more magenta'],
  blue: ['more blue', 'more yellow'],
};

const signed = (v) => (v > 0 ? '+' : v < 0 ? '−' : '') + Math.abs(v).toFixed(2);

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export class ToneSliders {
  constructor(container, resetButton, values, onChange) {
    this.inputs = [];
    this.outputs = [];
    this.onChange = onChange;
    toneNames.forEach((name, i) => {
      const id = `tone-${name}`;
      const [low, high] = toneEnds[name];
      const label = element('label', '', name);
      label.htmlFor = id;
      const input = document.createElement('input');
      Object.assign(input, {type: 'range', id, min: String(-toneRange), max: String(toneRange), step: '0.01'});
      input.value = String(values[i]);
      const ends = element('span', 'ends');
      ends.id = `${id}-ends`;
      ends.append(element('span', '', `← ${low}`), element('span', 'range', `${-toneRange} … ${toneRange}`),
          element('span', '', `${high} →`));
      input.setAttribute('aria-describedby', ends.id);
      const output = document.createElement('output');
      output.htmlFor = id;
      input.addEventListener('input', () => this.changed());
      // A double click puts one slider back to 0.
      input.addEventListener('dblclick', () => {
        input.value = '0';
        this.changed();
      });
      const row = element('div', 'slider');
      row.append(label, input, output, ends);
      container.append(row);
      this.inputs.push(input);
      this.outputs.push(output);
    });
    resetButton.addEventListener('click', () => {
      for (const input of this.inputs) input.value = '0';
      this.changed();
    });
    this.showValues();
  }

  get values() { return this.inputs.map((input) => Number(input.value)); }

  set(values) {
    this.inputs.forEach((input, i) => { input.value = String(values[i]); });
    this.changed();
  }

  showValues() {
    this.inputs.forEach((input, i) => {
      const v = Number(input.value);
      const [low, high] = toneEnds[toneNames[i]];
      this.outputs[i].textContent = signed(v);
      input.setAttribute('aria-valuetext', v === 0 ? '0, no change' : `${signed(v)}, ${v < 0 ? low : high}`);
    });
  }

  changed() {
    this.showValues();
    this.onChange(this.values);
  }
}

// The names of the nineteen numbers, in order.
const mimicNames = ['curve'].concat(...['red', 'green', 'blue', 'cyan', 'magenta', 'yellow'].map(
    (corner) => ['red', 'green', 'blue'].map((channel) => `${corner} becomes: ${channel}`)));

// The numbers of a mimic text as the page reads them for naming ('#' comments, blanks or
// commas); the server reads them again with the command line's own parser.
function mimicNumbers(text) {
  return text.split('\n').map((line) => line.replace(/#.*/, '')).join(' ')
      .split(/[\s,]+/).filter((word) => word !== '');
}

export class MimicEditor {
  constructor(elements, on, text, onChange) {
    this.el = elements;
    this.onChange = onChange;
    this.el.checkbox.checked = on;
    this.el.textarea.value = text;
    this.el.textarea.disabled = !on;
    if (on) this.el.panel.open = true;
    this.el.checkbox.addEventListener('change', () => {
      this.el.textarea.disabled = !this.el.checkbox.checked;
      this.changed();
    });
    this.el.textarea.addEventListener('input', () => this.changed());
    this.el.open.addEventListener('click', () => this.el.file.click());
    // The file is read here, in the browser; only its text goes to the server.
    this.el.file.addEventListener('change', async () => {
      const file = this.el.file.files[0];
      if (!file) return;
      this.set(true, await file.text());
      this.el.file.value = '';
    });
    this.showNames();
  }

  get on() { return this.el.checkbox.checked; }
  get text() { return this.el.textarea.value; }

  set(on, text) {
    this.el.textarea.value = text;
    this.el.checkbox.checked = on;
    this.el.textarea.disabled = !on;
    if (on) this.el.panel.open = true;
    this.changed();
  }

  // Each number beside its name, so that a person sees which is which.
  showNames() {
    const numbers = mimicNumbers(this.text);
    const items = mimicNames.map((name, i) => {
      const item = element('li', numbers[i] === undefined ? 'missing' : '');
      item.append(element('span', 'name', name), element('span', 'value', numbers[i] ?? 'missing'));
      return item;
    });
    if (numbers.length > mimicNames.length)
      items.push(element('li', 'missing', `${numbers.length - mimicNames.length} more than the 19 numbers`));
    this.el.names.replaceChildren(...items);
  }

  // The server's complaint about the numbers, or none.
  showProblem(message) {
    this.el.problem.hidden = !message;
    this.el.problem.textContent = message || '';
  }

  changed() {
    this.showNames();
    this.onChange(this.on, this.text);
  }
}
