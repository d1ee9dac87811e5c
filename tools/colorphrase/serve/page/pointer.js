// SPDX-License-Identifier: Apache-2.0
// Pointing at the picture in the weight view: the pixel's colour, the colour classes and
// qualifiers that reach it with their weights (strongest first), each rule's weight there, and
// sentence starts to add. By mouse or, with the picture focused, by the arrow keys.
import {pixel} from './api.js';

const settle = 60;  // ms after the pointer stops before the pixel is asked for

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

const weightText = (w) => w.toFixed(2);

export class PixelProbe {
  // elements: picture (the focusable frame), image (the picture shown), marker, info.
  // context() gives {settings, width, rules: [{rule, text}]}; onStart(text) adds a sentence.
  constructor(elements, context, onStart) {
    this.el = elements;
    this.context = context;
    this.onStart = onStart;
    this.at = null;  // {fx, fy}: the place as fractions of the picture
    this.timer = 0;
    this.controller = null;
    this.el.picture.addEventListener('pointermove', (event) => this.pointAt(event));
    this.el.picture.addEventListener('click', (event) => this.pointAt(event));
    this.el.picture.addEventListener('keydown', (event) => this.key(event));
  }

  pointAt(event) {
    const box = this.el.image.getBoundingClientRect();
    if (!box.width || !box.height) return;
    const fx = (event.clientX - box.left) / box.width;
    const fy = (event.clientY - box.top) / box.height;
    if (fx < 0 || fy < 0 || fx >= 1 || fy >= 1) return;
    this.place(fx, fy);
  }

  // Arrow keys move by a fiftieth of the picture, a tenth with Shift.
  key(event) {
    const steps = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
    const step = steps[event.key];
    if (!step) return;
    event.preventDefault();
    const size = event.shiftKey ? 0.1 : 0.02;
    const at = this.at || {fx: 0.5 - step[0] * size, fy: 0.5 - step[1] * size};
    const clamp = (v) => Math.min(0.999, Math.max(0, v));
    this.place(clamp(at.fx + step[0] * size), clamp(at.fy + step[1] * size));
  }

  place(fx, fy) {
    this.at = {fx, fy};
    this.el.marker.hidden = false;
    this.el.marker.style.left = `${fx * 100}%`;
    this.el.marker.style.top = `${fy * 100}%`;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.ask(), settle);
  }

  // Asked again when the settings change, for the same place.
  refresh() {
    if (this.at) this.ask();
  }

  async ask() {
    const {settings, width, rules} = this.context();
    const image = this.el.image;
    if (!width || !image.naturalWidth) return;
    const x = Math.min(image.naturalWidth - 1, Math.floor(this.at.fx * image.naturalWidth));
    const y = Math.min(image.naturalHeight - 1, Math.floor(this.at.fy * image.naturalHeight));
    if (this.controller) this.controller.abort();
    this.controller = new AbortController();
    try {
      const reach = await pixel(settings, image.naturalWidth, x, y, this.controller.signal);
      this.show(reach, rules);
    } catch (error) {
      if (error.name === 'AbortError') return;
      this.el.info.replaceChildren(element('p', 'problem', `Could not look at the pixel: ${error.message}`));
    }
  }

  show(reach, rules) {
    const [r, g, b] = reach.colour;
    const head = element('p', 'pixel-head');
    const swatch = element('span', 'swatch');
    swatch.style.background = `rgb(${r}, ${g}, ${b})`;
    head.append(swatch, `Pixel ${reach.x}, ${reach.y}: red ${r}, green ${g}, blue ${b}`);

    const list = element('ol', 'reach');
    for (const entry of reach.classes.slice(0, 6)) {
      const item = element('li');
      const named = entry.phrase === entry.class ? '' : ` (${entry.class})`;
      item.append(element('b', '', entry.phrase), `${named} ${weightText(entry.weight)}`);
      const qualifiers = entry.qualifiers.slice(0, 4)
          .map((q) => `${q.qualifier} ${weightText(q.weight)}`).join(', ');
      if (qualifiers) item.append(element('span', 'qualifiers', ` · ${qualifiers}`));
      list.append(item);
    }
    const parts = [head];
    parts.push(reach.classes.length ? list : element('p', 'hint', 'No colour class reaches this pixel.'));

    if (rules.length) {
      const weights = element('p', 'rule-weights');
      weights.textContent = 'Here: ' + rules.map((rule) =>
        `“${rule.text}” ${weightText(reach.rules[rule.rule] ?? 0)}`).join('; ');
      parts.push(weights);
    }
    const starts = element('div', 'chips starts');
    if (reach.starts.length) starts.append(element('span', 'chip-label', 'Add a sentence:'));
    for (const start of reach.starts) {
      const button = element('button', '', `${start.trim()} …`);
      button.type = 'button';
      button.dataset.start = start;
      button.addEventListener('click', () => this.onStart(start));
      starts.append(button);
    }
    parts.push(starts);
    this.el.info.replaceChildren(...parts);
    this.el.info.dataset.shown = JSON.stringify({x: reach.x, y: reach.y});
  }
}
