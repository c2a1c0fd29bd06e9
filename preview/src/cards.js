// The card of one material: its image, name, schema, keywords, categories,
// notes, properties as the JSON document writes them, its files and the
// document itself. Every text comes from a library and enters the page
// through textContent only, never as markup.

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = String(text);
  return node;
}

function tagList(label, values) {
  const list = element('ul', 'tags');
  list.append(element('li', 'label', label));
  if (values.length === 0) list.append(element('li', 'label', '(none)'));
  for (const value of values) list.append(element('li', '', value === '' ? '""' : value));
  return list;
}

function colorChip(color) {
  const chip = element('span', 'chip');
  const channel = (value) => Math.round(Math.min(Math.max(Number(value) || 0, 0), 1) * 255);
  chip.style.backgroundColor = `rgb(${channel(color.r)}, ${channel(color.g)}, ${channel(color.b)})`;
  return chip;
}

// The value cell of one property entry: its values (with the unit of a
// scalar), and what its connections lead to.
function valueCell(section, entry, materials) {
  const cell = element('td');
  const values = Array.isArray(entry.values) ? entry.values : [];
  const parts = [];
  for (const value of values) {
    if (section === 'colors' && value && typeof value === 'object') {
      cell.append(colorChip(value));
      parts.push(`(${[value.r, value.g, value.b, value.a].join(', ')})`);
    } else if (section === 'strings' || section === 'uris' || section === 'uuids') {
      parts.push(JSON.stringify(String(value)));
    } else {
      parts.push(String(value));
    }
  }
  let text = parts.join(', ');
  if (section === 'scalars' && entry.units) text += ` ${entry.units}`;
  if (Array.isArray(entry.connections)) {
    const targets = entry.connections.map((id) => {
      const target = materials[id];
      return target ? `${id} (${target.tag})` : id === '' ? '(nothing)' : id;
    });
    text += `${text ? ' ' : ''}\u2192 ${targets.join(', ')}`;
  }
  cell.append(document.createTextNode(text));
  return cell;
}

const SECTIONS = ['strings', 'uris', 'booleans', 'integers', 'scalars', 'colors', 'textures', 'choicelists',
  'uuids', 'references'];

function propertyTable(material, materials) {
  const table = element('table');
  const body = element('tbody');
  table.append(body);
  const properties = material.properties || {};
  for (const section of SECTIONS) {
    const entries = properties[section] || {};
    for (const [name, entry] of Object.entries(entries)) {
      const row = element('tr');
      const header = element('th');
      header.append(document.createTextNode(name), element('div', 'section-name', section));
      row.append(header, valueCell(section, entry || {}, materials));
      body.append(row);
    }
  }
  if (!body.firstChild) {
    const row = element('tr');
    row.append(element('td', '', '(no properties)'));
    body.append(row);
  }
  return table;
}

function materialTitle(id, material) {
  return `${material.tag || '(no tag)'}${material.definition ? ` \u00b7 ${material.definition}` : ''} \u00b7 material ${id}`;
}

// The document's own material first and open, the ones it connects to
// folded below it.
function propertiesBlock(documentText) {
  const block = element('div', 'properties');
  let parsed;
  try {
    parsed = JSON.parse(documentText);
  } catch (error) {
    block.append(element('p', 'notes', `The JSON document cannot be read: ${error.message}`));
    return block;
  }
  const materials = (parsed && parsed.materials) || {};
  const own = Array.isArray(parsed.userassets) && parsed.userassets.length > 0 ? parsed.userassets[0] : '0';
  if (materials[own]) {
    block.append(element('h3', '', 'Properties'), propertyTable(materials[own], materials));
  }
  for (const [id, material] of Object.entries(materials)) {
    if (id === own) continue;
    const details = element('details', 'connected');
    details.append(element('summary', '', materialTitle(id, material)), propertyTable(material, materials));
    block.append(details);
  }
  return block;
}

function filesBlock(files) {
  const details = element('details', 'files-block');
  details.open = files.some((file) => !file.found);
  details.append(element('summary', '', `Files (${files.length})`));
  const list = element('ul', 'files');
  for (const file of files) {
    const item = element('li', file.found ? 'file-found' : 'file-missing');
    if (!file.found) item.append(element('span', 'placeholder'));
    item.append(element('span', '', file.found ? file.uri : `${file.uri} (missing)`));
    if (file.found && file.fullPath) item.title = file.fullPath;
    list.append(item);
  }
  if (files.length === 0) list.append(element('li', '', '(none)'));
  details.append(list);
  return details;
}

// Builds the card of one material entry. Answers the card element and the
// canvas its image goes to.
export function buildCard(entry, canvas) {
  const card = element('article', 'card');
  card.dataset.id = String(entry.id);
  canvas.className = 'swatch';
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', `${entry.name || entry.id}: drag to turn`);
  card.append(canvas, element('h2', 'name', entry.name || entry.id));
  card.append(element('p', 'identity', `${entry.id} \u00b7 ${entry.schema || '(no schema)'}${entry.type ? ` \u00b7 ${entry.type}` : ''}`));
  card.append(tagList('Keywords', entry.keywords || []), tagList('Categories', entry.categories || []));
  const notes = element('ul', 'notes');
  for (const note of entry.notes || []) notes.append(element('li', '', note));
  card.append(notes);
  notes.hidden = notes.childElementCount === 0;
  card.append(propertiesBlock(entry.document || '{}'), filesBlock(entry.files || []));
  const json = element('details', 'document');
  json.append(element('summary', '', 'JSON document'), element('pre', '', entry.document || ''));
  card.append(json);
  return card;
}

// Adds a note to a card after it was built (a drawing that failed).
export function addNote(card, text) {
  const notes = card.querySelector('.notes');
  notes.append(element('li', '', text));
  notes.hidden = false;
}
