// The day's board updates by itself: it asks the server for the board every second and redraws
// the table when anything changed. Everything is set as text, never as markup.
//
// A board of today follows the server's day: it asks for "today" and shows the day the server
// answers with, so a screen left on overnight shows the new day. On a wide screen (a
// television) the board fills the screen: as many tables side by side as fit, and when the
// athletes do not all fit, pages that turn by themselves.
"use strict";
(() => {
  const section = document.getElementById("board");
  if (!section) return;
  const status = document.getElementById("board-status");
  const container = document.getElementById("board-pages");
  const live = section.dataset.live === "1";
  const kTurnMs = 8000;
  const kWide = 1600; // as the style sheet's television
  let last = null;
  let board = null;
  let page = 0;
  let pages = 1;
  let busy = false;
  let trialsText = "";

  function element(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = text;
    if (className) e.className = className;
    return e;
  }

  function labelOf(c) {
    return `${c.title} · ${c.unit ? `${c.label}, ${c.unit}` : c.label}`;
  }

  function head(columns) {
    const thead = element("thead");
    const row = element("tr");
    row.appendChild(element("th", "Athlete"));
    for (const c of columns) {
      const th = element("th", c.title);
      th.appendChild(element("small", c.unit ? `${c.label}, ${c.unit}` : c.label));
      row.appendChild(th);
    }
    thead.appendChild(row);
    return thead;
  }

  function row(a, columns) {
    const tr = element("tr");
    const name = element("th");
    if (a.athlete_id) {
      const link = element("a", a.athlete);
      link.href = `/athletes/${encodeURIComponent(a.athlete_id)}`;
      name.appendChild(link);
    } else {
      name.textContent = a.athlete;
    }
    name.title = a.athlete;
    tr.appendChild(name);
    a.cells.forEach((c, i) => {
      const td = element("td", null, c.count ? null : "empty");
      td.dataset.label = labelOf(columns[i]);
      if (c.count) {
        td.appendChild(element("span", c.best_text || "–", "best"));
        td.appendChild(element("span", `last ${c.last_text || "–"} · ${c.count}×${c.mark || ""}`, "last"));
      }
      tr.appendChild(td);
    });
    return tr;
  }

  function table(athletes, id) {
    const t = element("table", null, "board");
    if (id) t.id = id;
    const body = element("tbody");
    for (const a of athletes) body.appendChild(row(a, board.columns));
    t.replaceChildren(head(board.columns), body);
    const wrap = element("div", null, "scroll");
    wrap.appendChild(t);
    return wrap;
  }

  function fits() {
    return window.innerWidth >= kWide || document.body.classList.contains("tv");
  }

  // Lays the athletes out: one table, or on a wide screen as many tables side by side as fit
  // with as many rows as fit the screen's height, a page at a time.
  function layout() {
    if (!board) return;
    const athletes = board.athletes;
    container.classList.remove("fitted");
    container.replaceChildren(table(athletes, "board-table"));
    pages = 1;
    if (fits() && athletes.length > 0) {
      // Measured as it will be shown.
      container.classList.add("fitted");
      const probe = container.querySelector("table");
      const width = probe.getBoundingClientRect().width;
      const headHeight = probe.tHead.getBoundingClientRect().height;
      let rowHeight = 0;
      for (const r of probe.tBodies[0].rows) rowHeight = Math.max(rowHeight, r.getBoundingClientRect().height);
      const top = container.getBoundingClientRect().top + window.scrollY;
      const room = window.innerHeight - top - 8;
      const gap = parseFloat(getComputedStyle(document.documentElement).fontSize);
      const across = Math.max(1, Math.floor((container.clientWidth + gap) / (width + gap)));
      const down = Math.max(1, Math.floor((room - headHeight) / rowHeight));
      const perPage = across * down;
      pages = Math.ceil(athletes.length / perPage);
      if (page >= pages) page = 0;
      const shown = athletes.slice(page * perPage, (page + 1) * perPage);
      const columns = Math.ceil(shown.length / down);
      const tables = [];
      for (let c = 0; c < columns; c++)
        tables.push(table(shown.slice(c * down, (c + 1) * down), c === 0 ? "board-table" : null));
      container.replaceChildren(...tables);
    }
    const empty = document.getElementById("board-empty");
    if (empty) empty.hidden = athletes.length > 0;
    const legend = document.getElementById("board-legend");
    if (legend) legend.hidden = !athletes.some((a) => a.cells.some((c) => c.mark));
    showStatus();
  }

  function showStatus(extra) {
    if (extra !== undefined) {
      status.textContent = extra;
      return;
    }
    status.textContent = pages > 1 ? `${trialsText} · page ${page + 1} of ${pages}` : trialsText;
  }

  function query() {
    const params = new URLSearchParams();
    if (!live) params.set("day", section.dataset.day);
    if (section.dataset.team) params.set("team", section.dataset.team);
    if (section.dataset.q) params.set("q", section.dataset.q);
    const q = params.toString();
    return q ? `?${q}` : "";
  }

  async function poll() {
    if (busy) return;
    busy = true;
    try {
      const response = await fetch(`/api/board${query()}`, {
        credentials: "same-origin",
        cache: "no-store",
      });
      if (response.status === 401) {
        window.location.assign(`/login?next=${encodeURIComponent(location.pathname + location.search)}`);
        return;
      }
      const text = await response.text();
      if (!response.ok) {
        let message = `the server answered ${response.status}`;
        try { message = JSON.parse(text).error || message; } catch (e) { /* not JSON */ }
        showStatus(`Not updated: ${message}`);
        status.classList.add("error");
        return;
      }
      status.classList.remove("error");
      const answer = JSON.parse(text);
      if (answer.date !== section.dataset.day) {
        // The server's day has turned (or the page was made before midnight).
        section.dataset.day = answer.date;
        document.getElementById("board-day").textContent = answer.date;
      }
      const trials = answer.trials === 1 ? "1 trial" : `${answer.trials} trials`;
      trialsText = `${trials} · updated ${new Date().toLocaleTimeString()}`;
      if (text !== last) {
        last = text;
        board = answer;
        layout();
      } else {
        showStatus();
      }
    } catch (e) {
      showStatus("Not updated: the server cannot be reached");
      status.classList.add("error");
    } finally {
      busy = false;
    }
  }

  window.setInterval(() => {
    if (pages > 1) {
      page = (page + 1) % pages;
      layout();
    }
  }, kTurnMs);
  let resized = null;
  window.addEventListener("resize", () => {
    window.clearTimeout(resized);
    resized = window.setTimeout(layout, 200);
  });

  poll();
  if (live) window.setInterval(poll, 1000);
})();
