// SPDX-License-Identifier: Apache-2.0
// The six tone sliders and the mimic editor (19 numbers, typed or read from a file).
import {toneNames} from './state.js';

export class ToneSliders {
  constructor(container, resetButton, values, onChange) {
    this.inputs = [];
    this.outputs = [];
    this.onChange = onChange;
    toneNames.forEach((name, i) => {
      const id = `tone-${name}`;
      const label = document.createElement('label');
      label.htmlFor = id;
      label.textContent = name;
      const input = document.createElement('input');
      Object.assign(input, {type: 'range', id, min: '-1', max: '1', step: '0.01'});
      input.value = String(values[i]);
      const output = document.createElement('output');
      output.htmlFor = id;
      input.addEventListener('input', () => this.changed());
      // A double click puts one slider back to 0.
      input.addEventListener('dblclick', () => {
        input.value = '0';
        this.changed();
      });
      container.append(label, input, output);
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

  showValues() {
    this.inputs.forEach((input, i) => {
      const v = Number(input.value);
      this.outputs[i].textContent = (v > 0 ? '+' : '') + v.toFixed(2);
    });
  }

  changed() {
    this.showValues();
    this.onChange(this.values);
  }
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
    // The file is read here, in the browser; only its text goes to the server.
    this.el.file.addEventListener('change', async () => {
      const file = this.el.file.files[0];
      if (!file) return;
      this.el.textarea.value = await file.text();
      this.el.checkbox.checked = true;
      this.el.textarea.disabled = false;
      this.el.file.value = '';
      this.changed();
    });
  }

  get on() { return this.el.checkbox.checked; }
  get text() { return this.el.textarea.value; }

  // The server's complaint about the numbers, or none.
  showProblem(message) {
    this.el.problem.hidden = !message;
    this.el.problem.textContent = message || '';
  }

  changed() { this.onChange(this.on, this.text); }
}
