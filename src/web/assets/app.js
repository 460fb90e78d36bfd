// Small conveniences of every page: a choice in a filter shows its result at once.
"use strict";
document.documentElement.classList.add("js");
document.addEventListener("DOMContentLoaded", () => {
  for (const field of document.querySelectorAll(".autosubmit")) {
    field.addEventListener("change", () => field.form && field.form.submit());
  }
});
