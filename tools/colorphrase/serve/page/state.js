// SPDX-License-Identifier: Apache-2.0
// The page's state lives in the address bar, so that a link brings the same page back.

export const toneNames = ['lightness', 'contrast', 'chroma', 'red', 'green', 'blue'];

export const identityMimic =
    '0\n1 0 0\n0 1 0\n0 0 1\n0 1 1\n1 0 1\n1 1 0\n';

export function readState() {
  const query = new URLSearchParams(location.search);
  const tone = (query.get('tone') || '').split(',').map(Number);
  return {
    image: query.get('image') || 'chart',
    phrase: query.has('phrase') ? query.get('phrase') : 'Make dark reds a lot more vivid.',
    tone: tone.length === 6 && tone.every(Number.isFinite) ? tone : [0, 0, 0, 0, 0, 0],
    mimicOn: query.has('mimic'),
    mimic: query.get('mimic') || identityMimic,
    view: ['split', 'side', 'change'].includes(query.get('view')) ? query.get('view') : 'split',
  };
}

export function writeState(state) {
  const query = new URLSearchParams();
  if (state.image !== 'chart') query.set('image', state.image);
  query.set('phrase', state.phrase);
  if (state.tone.some((v) => v !== 0)) query.set('tone', state.tone.join(','));
  if (state.mimicOn) query.set('mimic', state.mimic);
  if (state.view !== 'split') query.set('view', state.view);
  history.replaceState(null, '', `${location.pathname}?${query}`);
}

// What the render and download requests carry: a stage whose input is unset is left out.
export function passSettings(state) {
  const settings = {image: state.image, phrase: state.phrase === '' ? null : state.phrase};
  if (state.tone.some((v) => v !== 0)) settings.tone = state.tone.join(',');
  if (state.mimicOn) settings.mimic = state.mimic;
  return settings;
}
