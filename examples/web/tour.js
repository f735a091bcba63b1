// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// The recorded-tour page: the tours of the camera from the CGI
// (cgi-bin/tour), their buttons, and the head's position. Every text that
// comes from the camera is put into the page as text (textContent), never
// as HTML. The page asks again every few seconds, and more often while a
// tour is recorded or played, so that it shows what every client of the
// camera sees.
'use strict';

const TOUR_CGI = 'cgi-bin/tour';
const HEAD_CGI = 'cgi-bin/simhead';
const SCHEMA_VERSION = '1.0';
const BUSY_MS = 300;
const IDLE_MS = 3000;
const TRAIL_LENGTH = 40;

const rows = new Map();   // recording id -> the row's elements and tour
let activity = '';        // "recording 0", "playing 2" or ""
let trail = [];           // positions seen during that activity
let pollTimer = null;

const $ = (id) => document.getElementById(id);

// ---- the CGI ------------------------------------------------------------

function textOf(node, name) {
  const element = node.getElementsByTagNameNS('*', name)[0];
  return element === undefined ? null : element.textContent;
}

// Fetches a document of the CGI; throws an Error with the camera's reason
// for an error document.
async function ask(url, params) {
  const response = await fetch(url + '?' + new URLSearchParams(params), { cache: 'no-store' });
  if (!response.ok) throw new Error(`the camera answered ${response.status}`);
  const doc = new DOMParser().parseFromString(await response.text(), 'application/xml');
  if (doc.getElementsByTagName('parsererror').length > 0)
    throw new Error('the camera\'s answer could not be read');
  const error = textOf(doc, 'ErrorDescription');
  if (error !== null) throw new Error(error);
  return doc;
}

function askTours(action, params = {}) {
  return ask(TOUR_CGI, { action, schemaversion: SCHEMA_VERSION, ...params });
}

// ---- messages -----------------------------------------------------------

function say(text) { $('message').textContent = text; }

function showError(text) {
  const box = $('error');
  box.textContent = text;
  box.hidden = text === '';
}

// Runs one request of a button, brings the page up to date, then says how
// it went: the camera's reason when it refused.
async function act(button, request, done) {
  let failure = null;
  showError('');
  if (button) button.disabled = true;
  try {
    await request();
  } catch (error) {
    failure = error;
  }
  if (button) button.disabled = false;
  await poll();
  if (failure !== null)
    showError(failure.message.charAt(0).toUpperCase() + failure.message.slice(1) + '.');
  else if (done)
    say(done);
}

// ---- the tours ----------------------------------------------------------

function makeButton(text, className, onClick) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = text;
  if (className) button.className = className;
  button.addEventListener('click', onClick);
  return button;
}

function makeRow(id) {
  const row = document.createElement('tr');
  const r = { id, row, tour: null };
  const cell = (className, label) => {
    const td = document.createElement('td');
    td.className = className;
    td.dataset.label = label;
    row.append(td);
    return td;
  };
  r.name = cell('name', 'Name');
  r.status = document.createElement('span');
  cell('status-cell', 'Status').append(r.status);
  r.camera = cell('camera', 'Camera');
  r.loop = cell('loop', 'Loop delay');
  const actions = cell('actions', 'Actions');
  r.record = makeButton('Record', '', () => onRecord(r));
  r.play = makeButton('Play', '', () => onPlay(r));
  r.rename = makeButton('Rename', 'secondary', () => openRename(r));
  r.remove = makeButton('Delete', 'danger', () => openDelete(r));
  r.extra = document.createElement('div');
  actions.append(r.record, r.play, r.rename, r.remove, r.extra);
  row.dataset.id = id;
  return r;
}

function updateRow(r, tour) {
  const before = r.tour;
  r.tour = tour;
  r.name.textContent = tour.name;
  r.status.textContent = tour.status;
  r.status.className = 'status status-' + tour.status;
  r.camera.textContent = tour.camera;
  r.loop.textContent = `${tour.loopDelay} s`;
  const recording = tour.status === 'recording', playing = tour.status === 'playing';
  r.record.textContent = recording ? 'Stop recording' : 'Record';
  r.play.textContent = playing ? 'Stop' : 'Play';
  r.play.disabled = recording;
  r.record.disabled = playing;
  r.remove.disabled = recording || playing;
  // The buttons say which tour they act on, for a screen reader.
  r.record.setAttribute('aria-label', `${r.record.textContent}: ${tour.name}`);
  r.play.setAttribute('aria-label', `${r.play.textContent}: ${tour.name}`);
  r.rename.setAttribute('aria-label', `Rename: ${tour.name}`);
  r.remove.setAttribute('aria-label', `Delete: ${tour.name}`);
  if (before !== null && before.status !== tour.status)
    say(`Tour “${tour.name}” is now ${tour.status}.`);
}

function readTours(doc) {
  return Array.from(doc.getElementsByTagNameNS('*', 'RecordingInformation'), (info) => ({
    id: textOf(info, 'RecordingId'),
    name: textOf(info, 'NiceName'),
    status: textOf(info, 'Status'),
    camera: textOf(info, 'Camera'),
    loopDelay: textOf(info, 'DefaultLoopDelay'),
  }));
}

// Brings the table up to date in place, so that the focus stays where it is.
function showTours(tours) {
  const body = $('tours').tBodies[0];
  const seen = new Set();
  for (const tour of tours) {
    seen.add(tour.id);
    let r = rows.get(tour.id);
    if (r === undefined) {
      r = makeRow(tour.id);
      rows.set(tour.id, r);
    }
    body.append(r.row); // keeps the list's order
    updateRow(r, tour);
  }
  for (const [id, r] of rows)
    if (!seen.has(id)) {
      r.row.remove();
      rows.delete(id);
    }
  $('no-tours').hidden = tours.length > 0;
}

function onRecord(r) {
  if (r.tour.status === 'recording')
    return act(r.record, () => askTours('recordstop'), `The recording of “${r.tour.name}” is stored.`);
  return act(r.record, () => askTours('recordstart', { id: r.id }),
    `Recording “${r.tour.name}”: move the head.`);
}

function onPlay(r) {
  if (r.tour.status === 'playing')
    return act(r.play, () => askTours('stop'), `“${r.tour.name}” stopped.`);
  return act(r.play, () => askTours('play', { id: r.id }), `Playing “${r.tour.name}”.`);
}

// A small form in the row, for a new name; Escape closes it.
function openRename(r) {
  r.extra.replaceChildren();
  const form = document.createElement('form');
  form.className = 'rename';
  const label = document.createElement('label');
  const input = document.createElement('input');
  input.id = `rename-${r.id}`;
  input.required = true;
  input.maxLength = 31;
  input.value = r.tour.name;
  label.htmlFor = input.id;
  label.textContent = 'New name';
  const save = document.createElement('button');
  save.type = 'submit';
  save.textContent = 'Save';
  const close = () => { r.extra.replaceChildren(); r.rename.focus(); };
  const cancel = makeButton('Cancel', 'secondary', close);
  form.append(label, input, save, cancel);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const name = input.value;
    act(save, () => askTours('rename', { id: r.id, name }), `Renamed to “${name}”.`).then(close);
  });
  form.addEventListener('keydown', (event) => { if (event.key === 'Escape') close(); });
  r.extra.append(form);
  input.focus();
  input.select();
}

// Asks before deleting, in the row itself.
function openDelete(r) {
  r.extra.replaceChildren();
  const box = document.createElement('div');
  box.className = 'confirm';
  box.setAttribute('role', 'group');
  const question = document.createElement('span');
  question.id = `confirm-${r.id}`;
  question.textContent = `Delete “${r.tour.name}” and its recording? `;
  box.setAttribute('aria-labelledby', question.id);
  const name = r.tour.name;
  const yes = makeButton('Yes, delete', 'danger', () =>
    act(yes, () => askTours('delete', { id: r.id }), `“${name}” is deleted.`)
      .then(() => $('new-name').focus()));
  const no = makeButton('Keep it', 'secondary', () => { r.extra.replaceChildren(); r.remove.focus(); });
  box.append(question, yes, no);
  r.extra.append(box);
  no.focus();
}

// ---- the head -----------------------------------------------------------

function showPosition(camera, pan, tilt, zoom) {
  $('pos-camera').textContent = camera;
  $('pos-pan').textContent = pan;
  $('pos-tilt').textContent = tilt;
  $('pos-zoom').textContent = zoom;
  if (activity === '') return;
  const text = `pan ${pan}, tilt ${tilt}, zoom ${zoom}`;
  if (trail[trail.length - 1] !== text) {
    trail.push(text);
    trail = trail.slice(-TRAIL_LENGTH);
    const list = $('trail');
    list.replaceChildren(...trail.map((t) => {
      const item = document.createElement('li');
      item.textContent = t;
      return item;
    }));
  }
}

async function refreshPosition(camera) {
  try {
    const doc = await askTours('position', { camera });
    showPosition(textOf(doc, 'Camera'), textOf(doc, 'Pan'), textOf(doc, 'Tilt'), textOf(doc, 'Zoom'));
  } catch (error) {
    $('pos-pan').textContent = $('pos-tilt').textContent = $('pos-zoom').textContent = '–';
  }
}

// The joystick of the simulated camera is there only where its CGI is.
async function offerJoystick() {
  try {
    const response = await fetch(HEAD_CGI, { cache: 'no-store' });
    if (!response.ok) return;
  } catch (error) {
    return;
  }
  const joystick = $('joystick');
  joystick.hidden = false;
  for (const button of joystick.querySelectorAll('button'))
    button.addEventListener('click', () => act(button, () => ask(HEAD_CGI, { move: button.dataset.move })));
}

// ---- keeping up to date -------------------------------------------------

async function refresh() {
  let tours;
  try {
    tours = readTours(await askTours('list'));
  } catch (error) {
    say(`The tours could not be read: ${error.message}.`);
    return false;
  }
  showTours(tours);
  const busy = tours.find((t) => t.status === 'recording' || t.status === 'playing');
  const now = busy ? `${busy.status} ${busy.id}` : '';
  if (now !== activity) { // a new recording or playback: a new trail
    activity = now;
    if (now !== '') {
      trail = [];
      $('trail').replaceChildren();
    }
  }
  if ($('message').textContent === 'Loading the tours…')
    say(tours.length === 1 ? 'One tour.' : `${tours.length} tours.`);
  await refreshPosition(busy ? busy.camera : $('new-camera').value || '1');
  return busy !== undefined;
}

async function poll() {
  clearTimeout(pollTimer);
  const busy = await refresh();
  pollTimer = setTimeout(poll, busy ? BUSY_MS : IDLE_MS);
}

function start() {
  const camera = $('new-camera');
  for (let n = 1; n <= 11; n++) camera.append(new Option(`Camera ${n}`, String(n)));
  $('new-tour').addEventListener('submit', (event) => {
    event.preventDefault();
    const name = $('new-name').value;
    const submit = event.target.querySelector('button');
    act(submit, () => askTours('record', { name, camera: camera.value }), `Tour “${name}” created.`)
      .then(() => { if ($('error').hidden) $('new-name').value = ''; });
  });
  offerJoystick();
  poll();
}

start();
