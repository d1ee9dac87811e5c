// SPDX-License-Identifier: Apache-2.0
// The page's state lives in the address bar, so that a link brings the same page back.

export const toneNames = ['lightness', 'contrast', 'chroma', 'red', 'green', 'blue'];

// Each number of the mimic block named where it stands ('#' starts a comment).
export const identityMimic = [
  '0      # curve: + lifts the middle tones, - lowers them',
  '1 0 0  # red becomes (red green blue)',
  '0 1 0  # green becomes',
  '0 0 1  # blue becomes',
  '0 1 1  # cyan becomes',
  '1 0 1  # magenta becomes',
  '1 1 0  # yellow becomes',
  '',
].join('\n');

// The tone settings' range: beyond it the curves fold over (docs/settings.md).
export const toneRange = 1;

// A tone from the address, each number limited to the sliders' range; what was changed is said.
function readTone(text) {
  const asked = (text || '').split(',').map(Number);
  if (asked.length !== 6 || !asked.every(Number.isFinite)) {
    return {tone: [0, 0, 0, 0, 0, 0], clamped: text ? [{name: 'tone', asked: text, used: 'none'}] : []};
  }
  const clamped = [];
  const tone = asked.map((value, i) => {
    const used = Math.min(toneRange, Math.max(-toneRange, value));
    if (used !== value) clamped.push({name: toneNames[i], asked: value, used});
    return used;
  });
  return {tone, clamped};
}

export function readState() {
  const query = new URLSearchParams(location.search);
  const {tone, clamped} = readTone(query.get('tone'));
  return {
    image: query.get('image') || 'chart',
    phrase: query.has('phrase') ? query.get('phrase') : 'Make dark reds a lot more vivid.',
    tone,
    toneClamped: clamped,
    mimicOn: query.has('mimic'),
    mimic: query.get('mimic') || identityMimic,
    view: ['split', 'side', 'change', 'weight'].includes(query.get('view')) ? query.get('view') : 'split',
    rule: Math.max(0, Math.floor(Number(query.get('rule')) || 0)),
  };
}

export function writeState(state) {
  const query = new URLSearchParams();
  if (state.image !== 'chart') query.set('image', state.image);
  query.set('phrase', state.phrase);
  if (state.tone.some((v) => v !== 0)) query.set('tone', state.tone.join(','));
  if (state.mimicOn) query.set('mimic', state.mimic);
  if (state.view !== 'split') query.set('view', state.view);
  if (state.view === 'weight' && state.rule) query.set('rule', String(state.rule));
  history.replaceState(null, '', `${location.pathname}?${query}`);
}

// What the render and download requests carry: a stage whose input is unset is left out.
export function passSettings(state) {
  const settings = {image: state.image, phrase: state.phrase === '' ? null : state.phrase};
  if (state.tone.some((v) => v !== 0)) settings.tone = state.tone.join(',');
  if (state.mimicOn) settings.mimic = state.mimic;
  return settings;
}
