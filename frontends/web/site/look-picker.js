// The picker of the bundled looks (looks.js lists them, the build writes it): a button a look,
// its preview (the knot in that look) over its name, the chosen one pressed, each look's
// description as its title. Choosing another look calls `choose(name)`, which restarts the run
// in it; the pressed one does nothing.
'use strict';

function glintorbLookPicker({ element, looks, chosen, choose }) {
  element.replaceChildren();
  const legend = document.createElement('legend');
  legend.textContent = 'Look';
  element.appendChild(legend);
  for (const look of looks) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'look';
    button.dataset.look = look.name;
    button.title = look.description;
    button.setAttribute('aria-pressed', look.name === chosen ? 'true' : 'false');
    const preview = document.createElement('img');
    preview.src = `looks/${look.name}.png`;
    preview.alt = '';
    preview.width = 48;
    preview.height = 48;
    const label = document.createElement('span');
    label.textContent = look.name;
    button.append(preview, label);
    button.addEventListener('click', () => {
      if (look.name !== chosen) choose(look.name);
    });
    element.appendChild(button);
  }
  element.hidden = looks.length === 0;
}
