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

// A PNG of the image scaled to `width` with the pass applied (or as it is, or its change map).
export async function render(settings, width, view, signal) {
  const response = await postJson('/api/render', {...settings, width, view}, signal);
  return {
    blob: await response.blob(),
    changeMax: Number(response.headers.get('X-Change-Max') || 0),
  };
}

export async function download(settings, format) {
  const response = await postJson('/api/download', {...settings, format});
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
