// SPDX-License-Identifier: Apache-2.0
// The preview: the image scaled to the view and run through the pass on the server, shown before
// and after (split and side by side) and as a map of where it changed. Renders are debounced; the
// last request wins and the picture changes only once the new one is decoded, so nothing flickers.
import {render} from './api.js';

const settle = 40;  // ms after the last change before a render is asked for

export class Preview {
  constructor(elements, onResult) {
    this.el = elements;
    this.onResult = onResult;
    this.view = 'split';
    this.settings = null;
    this.imageWidth = 0;
    this.sequence = 0;
    this.timer = 0;
    this.controller = null;
    this.before = {key: '', url: ''};
    this.urls = {after: '', change: '', weight: ''};
    this.rule = 0;
    this.el.position.addEventListener('input', () => this.placeSplit());
    new ResizeObserver(() => this.schedule()).observe(this.el.stage);
    this.placeSplit();
  }

  setView(view) {
    this.view = view;
    this.el.stage.dataset.view = view;
    this.schedule(true);
  }

  setImage(width) { this.imageWidth = width; }

  // The rule the weight view shows, counted from 0.
  setRule(rule) {
    this.rule = rule;
    if (this.view === 'weight') this.schedule(true);
  }

  placeSplit() {
    const at = Number(this.el.position.value);
    this.el.splitAfter.style.clipPath = `inset(0 0 0 ${at}%)`;
    this.el.splitLine.style.left = `${at}%`;
  }

  // Pixels across that the view shows, at the screen's resolution, never more than the image has.
  width() {
    const inner = this.el.stage.clientWidth - 20;
    const across = Math.max(64, Math.round(inner * (window.devicePixelRatio || 1)));
    return this.imageWidth ? Math.min(across, this.imageWidth) : across;
  }

  update(settings) {
    this.settings = settings;
    this.schedule();
  }

  schedule(immediately = false) {
    if (!this.settings) return;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.run(), immediately ? 0 : settle);
  }

  async run() {
    const sequence = ++this.sequence;
    if (this.controller) this.controller.abort();
    const controller = (this.controller = new AbortController());
    const settings = this.settings;
    const width = this.width();
    const started = performance.now();
    this.el.stage.dataset.busy = 'true';
    try {
      const beforeKey = `${settings.image}@${width}`;
      const view = this.view === 'change' || this.view === 'weight' ? this.view : 'after';
      const asked = view === 'weight' ? {...settings, rule: this.rule} : settings;
      const [before, result] = await Promise.all([
        this.before.key === beforeKey ? null : render({image: settings.image}, width, 'before', controller.signal),
        render(asked, width, view, controller.signal),
      ]);
      const url = URL.createObjectURL(result.blob);
      const beforeUrl = before ? URL.createObjectURL(before.blob) : this.before.url;
      // Decoded before shown: the old picture stays until the new one can replace it at once.
      await Promise.all([decode(url), before ? decode(beforeUrl) : null]);
      if (sequence !== this.sequence) {
        URL.revokeObjectURL(url);
        if (before) URL.revokeObjectURL(beforeUrl);
        return;
      }
      if (before) {
        const old = this.before.url;
        this.before = {key: beforeKey, url: beforeUrl};
        this.el.splitBefore.src = beforeUrl;
        this.el.sideBefore.src = beforeUrl;
        this.el.weightBefore.src = beforeUrl;
        if (old) setTimeout(() => URL.revokeObjectURL(old), 1000);
      }
      const old = this.urls[view];
      this.urls[view] = url;
      if (view === 'after') {
        this.el.splitAfter.src = url;
        this.el.sideAfter.src = url;
      } else if (view === 'change') {
        this.el.changeMap.src = url;
        this.el.legendMax.textContent = `${result.changeMax.toFixed(1)} levels (largest here)`;
      } else {
        this.el.weightMask.src = url;
        this.el.weightMax.textContent = `1, full strength (largest here ${result.weightMax.toFixed(2)})`;
      }
      if (old) setTimeout(() => URL.revokeObjectURL(old), 1000);
      this.shownWidth = width;
      this.el.stage.dataset.rendered = JSON.stringify({...asked, width, view});
      this.el.stage.dataset.busy = 'false';
      this.onResult(null, {width, milliseconds: Math.round(performance.now() - started)});
    } catch (error) {
      if (error.name === 'AbortError' || sequence !== this.sequence) return;
      this.el.stage.dataset.busy = 'false';
      this.onResult(error, null);
    }
  }
}

function decode(url) {
  const image = new Image();
  image.src = url;
  return image.decode();
}
