// The phone page of nalvo-server: city choice, two stop fields with suggestions, the answer as
// cards with the trip strip, and the route list. Every text from the server is put in the page
// as text (never as HTML).
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const strip = window.NalvoStrip;
  const state = {city: null, planner: false, cities: []};

  // ---- Errors: shown, never swallowed ----

  function showError(message) {
    const box = $('errors');
    const line = document.createElement('div');
    line.textContent = message;
    box.appendChild(line);
    box.hidden = false;
  }
  function clearErrors() {
    const box = $('errors');
    box.textContent = '';
    box.hidden = true;
  }
  window.addEventListener('error', (e) => {
    showError('Lỗi trang: ' + (e.message || e.error || 'không rõ'));
  });
  window.addEventListener('unhandledrejection', (e) => {
    const reason = e.reason;
    showError(reason instanceof ApiError ? reason.message
      : 'Lỗi trang: ' + (reason && reason.message ? reason.message : String(reason)));
  });

  class ApiError extends Error {
    constructor(message, status, body) {
      super(message);
      this.status = status;
      this.body = body;
    }
  }

  async function api(path, params, signal) {
    const query = params ? '?' + new URLSearchParams(params).toString() : '';
    let response;
    try {
      response = await fetch(path + query, {signal: signal, headers: {Accept: 'application/json'}});
    } catch (e) {
      if (e.name === 'AbortError') {
        throw e;
      }
      throw new ApiError('Không kết nối được máy chủ: ' + e.message, 0, null);
    }
    let body = null;
    try {
      body = await response.json();
    } catch (e) {
      throw new ApiError('Máy chủ trả lời không đúng dạng (' + response.status + ')',
        response.status, null);
    }
    if (!response.ok) {
      let message = body && body.error ? body.error : 'Lỗi ' + response.status;
      if (body && body.candidates && body.candidates.length) {
        message += ': ' + body.candidates.join(', ');
      }
      throw new ApiError(message, response.status, body);
    }
    return body;
  }

  function cityPath(what) {
    return '/api/' + encodeURIComponent(state.city) + '/' + what;
  }

  function el(tag, attrs, children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (key === 'text') {
        node.textContent = value;
      } else if (key === 'style') {
        Object.assign(node.style, value);
      } else {
        node.setAttribute(key, value);
      }
    }
    for (const child of children || []) {
      node.appendChild(child);
    }
    return node;
  }

  // ---- Stop fields with suggestions (the combobox pattern) ----

  function combobox(input, list) {
    let timer = 0;
    let controller = null;
    let items = [];
    let active = -1;

    function close() {
      list.hidden = true;
      list.textContent = '';
      input.setAttribute('aria-expanded', 'false');
      input.removeAttribute('aria-activedescendant');
      items = [];
      active = -1;
    }
    function pick(index) {
      if (index >= 0 && index < items.length) {
        input.value = items[index].name;
        input.dataset.picked = items[index].name;
      }
      close();
    }
    function highlight(index) {
      active = index;
      Array.from(list.children).forEach((li, i) => {
        li.setAttribute('aria-selected', i === index ? 'true' : 'false');
        if (i === index) {
          input.setAttribute('aria-activedescendant', li.id);
          li.scrollIntoView({block: 'nearest'});
        }
      });
    }
    function show(matches) {
      list.textContent = '';
      items = matches;
      active = -1;
      matches.forEach((m, i) => {
        const li = el('li', {role: 'option', id: list.id + '-' + i, 'aria-selected': 'false',
          text: m.name});
        // mousedown, not click: the field must not lose the text before the pick.
        li.addEventListener('mousedown', (e) => {
          e.preventDefault();
          pick(i);
        });
        list.appendChild(li);
      });
      list.hidden = matches.length === 0;
      input.setAttribute('aria-expanded', matches.length ? 'true' : 'false');
    }
    async function suggest() {
      const typed = input.value.trim();
      if (controller) {
        controller.abort();
      }
      if (!typed || !state.city) {
        close();
        return;
      }
      controller = new AbortController();
      try {
        const answer = await api(cityPath('find'), {q: typed, limit: 8}, controller.signal);
        if (input.value.trim() === typed) {
          show(answer.matches);
        }
      } catch (e) {
        if (e.name !== 'AbortError') {
          throw e;
        }
      }
    }
    input.addEventListener('input', () => {
      delete input.dataset.picked;
      clearTimeout(timer);
      timer = setTimeout(() => {
        suggest();
      }, 150);
    });
    input.addEventListener('keydown', (e) => {
      if (list.hidden) {
        return;
      }
      if (e.key === 'ArrowDown') {
        e.preventDefault();
        highlight(Math.min(items.length - 1, active + 1));
      } else if (e.key === 'ArrowUp') {
        e.preventDefault();
        highlight(Math.max(0, active - 1));
      } else if (e.key === 'Enter' && active >= 0) {
        e.preventDefault();
        pick(active);
      } else if (e.key === 'Escape') {
        close();
      }
    });
    input.addEventListener('blur', () => setTimeout(close, 100));
    return {close: close};
  }

  // ---- Cards with the strip ----

  function paintStrip(option) {
    const list = el('ol', {class: 'strip'});
    for (const row of strip.layoutStrip(option)) {
      if (row.kind === 'ride') {
        const li = el('li', {class: 'ride', style: {color: row.colour}});
        li.appendChild(el('span', {class: 'rail', 'aria-hidden': 'true',
          style: {background: row.colour}}));
        li.appendChild(el('span', {class: 'badge', text: 'Tuyến ' + row.route,
          style: {background: row.colour, color: row.text}}));
        const board = el('span', {class: 'stop', style: {color: 'var(--ink)'}},
          [el('span', {class: 'dot', 'aria-hidden': 'true', style: {color: row.colour}})]);
        board.appendChild(document.createTextNode(row.board));
        li.appendChild(board);
        if (row.between.length) {
          const between = el('ul', {class: 'between'});
          between.hidden = true;
          for (const name of row.between) {
            between.appendChild(el('li', {text: name}));
          }
          const more = el('button', {type: 'button', class: 'more', 'aria-expanded': 'false',
            text: strip.passedText(row.between.length, false)});
          more.addEventListener('click', () => {
            between.hidden = !between.hidden;
            more.setAttribute('aria-expanded', between.hidden ? 'false' : 'true');
            more.textContent = strip.passedText(row.between.length, !between.hidden);
          });
          li.appendChild(more);
          li.appendChild(between);
        }
        const alight = el('span', {class: 'stop', style: {color: 'var(--ink)'}},
          [el('span', {class: 'dot', 'aria-hidden': 'true', style: {color: row.colour}})]);
        alight.appendChild(document.createTextNode(row.alight));
        li.appendChild(alight);
        li.appendChild(el('span', {class: 'note', style: {color: 'var(--muted)'},
          text: strip.rideDetail(row.stops)}));
        list.appendChild(li);
      } else if (row.kind === 'walk') {
        list.appendChild(el('li', {class: 'walk'}, [
          el('span', {class: 'rail', 'aria-hidden': 'true'}),
          el('span', {class: 'note', text: strip.walkText(row.metres) + ': ' + row.from + ' → ' +
            row.to}),
        ]));
      } else if (row.kind === 'change') {
        list.appendChild(el('li', {class: 'change'}, [
          el('span', {class: 'ring', 'aria-hidden': 'true'}),
          el('span', {class: 'stop', text: row.at}),
          el('span', {class: 'note', text: strip.changeText()}),
        ]));
      } else if (row.kind === 'end') {
        list.appendChild(el('li', {class: 'end'}, [
          el('span', {class: 'ring', 'aria-hidden': 'true'}),
          el('span', {class: 'note', text: 'Đến ' + row.at +
            (row.minutes !== null ? ' · khoảng ' + row.minutes + ' phút' : '')}),
        ]));
      }
    }
    return list;
  }

  function showOptions(options, shown) {
    const results = $('results');
    results.textContent = '';
    options.slice(0, shown).forEach((option, i) => {
      const title = el('h3', {}, [el('span', {class: 'label', text: 'Cách ' + (i + 1)})]);
      title.appendChild(document.createTextNode(strip.summary(option)));
      const card = el('li', {class: 'card', 'aria-label': 'Cách ' + (i + 1) + ': ' +
        strip.summary(option)}, [title, paintStrip(option)]);
      results.appendChild(card);
    });
    if (options.length > shown) {
      const more = el('button', {type: 'button', class: 'primary',
        text: 'Xem thêm (' + (options.length - shown) + ')'});
      more.addEventListener('click', () => showOptions(options, shown + 10));
      results.appendChild(el('li', {}, [more]));
    }
  }

  // The find-trip answer in the planner's shape, so that one painter draws both.
  function tripOptions(answer) {
    return answer.trips.map((trip) => ({
      legs: trip.rides.map((ride) => ({route: ride.route, from: ride.from, to: ride.to,
        stops: ride.stops})),
    }));
  }

  async function find(event) {
    event.preventDefault();
    clearErrors();
    const from = $('from').value.trim();
    const to = $('to').value.trim();
    const status = $('status');
    $('results').textContent = '';
    if (!from || !to) {
      status.textContent = 'Xin nhập cả điểm đi và điểm đến.';
      (from ? $('to') : $('from')).focus();
      return;
    }
    status.textContent = 'Đang tìm…';
    try {
      let options;
      if (state.planner) {
        const answer = await api(cityPath('plan'), {from: from, to: to,
          max_changes: $('max-changes').value, walk: $('walk').value});
        options = answer.options;
        status.textContent = options.length
          ? options.length + ' cách đi từ ' + answer.from + ' đến ' + answer.to + ', tốt nhất trước.'
          : 'Không tìm thấy cách đi từ ' + answer.from + ' đến ' + answer.to + '.';
      } else {
        const answer = await api(cityPath('trip'), {from: from, to: to});
        options = tripOptions(answer);
        status.textContent = answer.kind === 'direct' ? 'Có tuyến đi thẳng.'
          : answer.kind === 'change' ? options.length + ' cách đi với một lần chuyển tuyến.'
          : 'Không có tuyến đi thẳng hay chuyển một lần.';
      }
      showOptions(options, 10);
    } catch (e) {
      status.textContent = '';
      showError(e.message);
    }
  }

  // ---- Route list ----

  async function showRoutes() {
    const list = $('routes');
    list.textContent = '';
    const answer = await api(cityPath('routes'));
    for (const route of answer.routes) {
      const colour = strip.routeColour(route.number);
      const summary = el('summary', {}, [el('span', {class: 'badge', text: String(route.number),
        style: {background: colour, color: strip.badgeText(colour)}})]);
      summary.appendChild(document.createTextNode(route.text.replace(/^-?\d+: /, '')));
      const details = el('details', {}, [summary]);
      details.addEventListener('toggle', async () => {
        if (!details.open || details.dataset.loaded) {
          return;
        }
        details.dataset.loaded = '1';
        const body = await api(cityPath('route/' + route.number));
        const lines = el('div', {class: 'lines'});
        for (const line of body.lines) {
          const stops = el('ol');
          for (const name of line.stops) {
            stops.appendChild(el('li', {text: name}));
          }
          lines.appendChild(el('div', {}, [el('h4', {text: line.direction}), stops]));
        }
        details.appendChild(lines);
      });
      list.appendChild(el('li', {}, [details]));
    }
  }

  // ---- City ----

  async function chooseCity(name) {
    state.city = name;
    const city = state.cities.find((c) => c.name === name);
    state.planner = Boolean(city && city.planner);
    $('plan-options').hidden = !state.planner;
    $('results').textContent = '';
    $('status').textContent = '';
    try {
      history.replaceState(null, '', '#' + encodeURIComponent(name));
    } catch (e) {
      // A page opened from a file has no history to write to; the choice still stands.
    }
    await showRoutes();
  }

  async function start() {
    combobox($('from'), $('from-list'));
    combobox($('to'), $('to-list'));
    $('swap').addEventListener('click', () => {
      const from = $('from').value;
      $('from').value = $('to').value;
      $('to').value = from;
      $('from').focus();
    });
    $('plan-form').addEventListener('submit', find);
    const answer = await api('/api/cities');
    state.cities = answer.cities;
    const select = $('city');
    for (const city of answer.cities) {
      select.appendChild(el('option', {value: city.name, text: city.name}));
    }
    if (!answer.cities.length) {
      showError('Máy chủ chưa có thành phố nào.');
      return;
    }
    const wanted = decodeURIComponent(location.hash.slice(1));
    const first = answer.cities.some((c) => c.name === wanted) ? wanted : answer.cities[0].name;
    select.value = first;
    select.addEventListener('change', () => {
      chooseCity(select.value);
    });
    await chooseCity(first);
    document.body.dataset.ready = '1';
  }

  start();
})();
