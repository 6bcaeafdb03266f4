// Before the program runs: the title that index.html shows at once keeps a
// press on it for the program's first (page.js), by the mouse or by the keys
// that press the title once the program runs (Enter as it goes down, Space
// as it comes up). Kept once, however many come. Run as soon as the title
// is there, before the rest of the page, and from its own file, since a
// strict content security policy refuses a handler written in the page.
'use strict';

(function () {
  const title = document.getElementById('early-title');
  const keep = () => { title.dataset.clicked = 'yes'; };
  title.addEventListener('click', keep);
  title.addEventListener('keydown', (event) => {
    if (event.key === 'Enter')
      keep();
    // Space would scroll the page.
    if (event.key === ' ')
      event.preventDefault();
  });
  title.addEventListener('keyup', (event) => {
    if (event.key === ' ')
      keep();
  });
  // From the first key on, the page draws the focus where it is (page.css):
  // the title holds it from the start, unseen until the keyboard is used.
  document.addEventListener('keydown', () => { document.documentElement.dataset.keys = 'used'; },
    { capture: true, once: true });
})();
