// The server's API (docs/serve.md), one function per route. Errors become exceptions carrying the
// server's message.

async function failure(response) {
  let message = `${response.status} ${response.statusText}`;
  try {
    const body = await response.json();
    if (body && body.error) message = body.error;
  } catch (_) {
    // Not JSON: keep the status line.
  }
  const error = new Error(message);
  error.status = response.status;
  return error;
}

async function postJson(path, body, signal) {
  const response = await fetch(path, {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify(body),
    signal,
  });
  if (!response.ok) throw await failure(response);
  return response;
}

export async function explain(text, signal) {
  const response = await fetch('/api/explain', {
    method: 'POST',
    headers: {'Content-Type': 'text/plain; charset=utf-8'},
    body: text,
    signal,
  });
  if (!response.ok) throw await failure(response);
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
  const response = await fetch('/api/images');
  if (!response.ok) throw await failure(response);
  return response.json();
}

export async function upload(file) {
  const response = await fetch(`/api/images?name=${encodeURIComponent(file.name)}`, {
    method: 'POST',
    headers: {'Content-Type': 'application/octet-stream'},
    body: file,
  });
  if (!response.ok) throw await failure(response);
  return response.json();
}

export async function vocabulary() {
  const response = await fetch('/api/vocabulary');
  if (!response.ok) throw await failure(response);
  return response.json();
}

export async function changeScale() {
  const response = await fetch('/api/change-scale');
  if (!response.ok) throw await failure(response);
  return response.json();
}
