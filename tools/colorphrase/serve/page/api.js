// SPDX-License-Identifier: Apache-2.0
// The server's API (docs/serve.md), one function per route. Errors become exceptions carrying the
// server's message for people and its code and member for routing (never the message's text).

async function failure(response) {
  let message = `${response.status} ${response.statusText}`;
  let code = '';
  let member = '';
  try {
    const body = await response.json();
    if (body && body.error) message = body.error;
    if (body && body.code) code = body.code;
    if (body && body.member) member = body.member;
  } catch (_) {
    // Not JSON: keep the status line.
  }
  const error = new Error(message);
  error.status = response.status;
  error.code = code;
  error.member = member;
  return error;
}

// fetch, with an answer that is not ok thrown as the server's message.
async function request(path, options) {
  const response = await fetch(path, options);
  if (!response.ok) throw await failure(response);
  return response;
}

function postJson(path, body, signal) {
  return request(path, {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify(body),
    signal,
  });
}

export async function explain(text, signal) {
  const response = await request('/api/explain', {
    method: 'POST',
    headers: {'Content-Type': 'text/plain; charset=utf-8'},
    body: text,
    signal,
  });
  return response.json();
}

// A PNG of the image scaled to `width` with the pass applied (or as it is, its change map, or a
// rule's weight).
export async function render(settings, width, view, signal) {
  const response = await postJson('/api/render', {...settings, width, view}, signal);
  return {
    blob: await response.blob(),
    changeMax: Number(response.headers.get('X-Change-Max') || 0),
    weightMax: Number(response.headers.get('X-Weight-Max') || 0),
  };
}

// What reaches pixel (x, y) of the image scaled to `width`.
export async function pixel(settings, width, x, y, signal) {
  const response = await postJson('/api/pixel', {...settings, width, x, y}, signal);
  return response.json();
}

// The page's settings as commands and calls for the other front ends.
export async function copyAs(settings) {
  const response = await postJson('/api/copy-as', settings);
  return response.json();
}

export async function presets() {
  const response = await request('/api/presets');
  return response.json();
}

export async function download(settings, format, extra = {}) {
  const response = await postJson('/api/download', {...settings, ...extra, format});
  const disposition = response.headers.get('Content-Disposition') || '';
  const match = /filename="([^"]+)"/.exec(disposition);
  return {blob: await response.blob(), name: match ? match[1] : `colorphrase-${format}`};
}

export async function images() {
  const response = await request('/api/images');
  return response.json();
}

export async function upload(file) {
  const response = await request(`/api/images?name=${encodeURIComponent(file.name)}`, {
    method: 'POST',
    headers: {'Content-Type': 'application/octet-stream'},
    body: file,
  });
  return response.json();
}

export async function vocabulary() {
  const response = await request('/api/vocabulary');
  return response.json();
}

export async function changeScale() {
  const response = await request('/api/change-scale');
  return response.json();
}
