// The day's board updates by itself: it asks the server for the board every second and redraws
// the table when anything changed. Everything is set as text, never as markup.
"use strict";
(() => {
  const section = document.getElementById("board");
  if (!section) return;
  const day = section.dataset.day;
  const status = document.getElementById("board-status");
  let last = null;
  let busy = false;

  function element(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = text;
    if (className) e.className = className;
    return e;
  }

  function draw(board) {
    const table = document.getElementById("board-table");
    const head = element("thead");
    const headRow = element("tr");
    headRow.appendChild(element("th", "Athlete"));
    for (const c of board.columns) {
      const th = element("th", c.title);
      th.appendChild(element("small", c.unit ? `${c.label}, ${c.unit}` : c.label));
      headRow.appendChild(th);
    }
    head.appendChild(headRow);
    const body = element("tbody");
    for (const a of board.athletes) {
      const tr = element("tr");
      const name = element("th");
      if (a.athlete_id) {
        const link = element("a", a.athlete);
        link.href = `/athletes/${encodeURIComponent(a.athlete_id)}`;
        name.appendChild(link);
      } else {
        name.textContent = a.athlete;
      }
      tr.appendChild(name);
      for (const c of a.cells) {
        if (!c.count) {
          tr.appendChild(element("td", null, "empty"));
          continue;
        }
        const td = element("td");
        td.appendChild(element("span", c.best_text || "–", "best"));
        td.appendChild(element("span", `last ${c.last_text || "–"} · ${c.count}×`, "last"));
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
    table.replaceChildren(head, body);
    const empty = document.getElementById("board-empty");
    if (empty) empty.hidden = board.athletes.length > 0;
  }

  async function poll() {
    if (busy) return;
    busy = true;
    try {
      const response = await fetch(`/api/board?day=${encodeURIComponent(day)}`, {
        credentials: "same-origin",
        cache: "no-store",
      });
      if (response.status === 401) {
        window.location.assign("/login");
        return;
      }
      const text = await response.text();
      if (!response.ok) {
        let message = `the server answered ${response.status}`;
        try { message = JSON.parse(text).error || message; } catch (e) { /* not JSON */ }
        status.textContent = `Not updated: ${message}`;
        status.classList.add("error");
        return;
      }
      status.classList.remove("error");
      const board = JSON.parse(text);
      if (text !== last) {
        last = text;
        draw(board);
      }
      const trials = board.trials === 1 ? "1 trial" : `${board.trials} trials`;
      status.textContent = `${trials} · updated ${new Date().toLocaleTimeString()}`;
    } catch (e) {
      status.textContent = "Not updated: the server cannot be reached";
      status.classList.add("error");
    } finally {
      busy = false;
    }
  }

  if (section.dataset.live === "1") {
    poll();
    window.setInterval(poll, 1000);
  }
})();
