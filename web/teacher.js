// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's page on the school server: sign in, the classes, a class's
// groups and children (with their leases), the class list imported or a
// child typed in, a child deleted, records files down- and uploaded, the
// progress report and the class's card with its address and QR code.
//
// Every change is asked with the session's CSRF token; every name is put on
// the page as text, never as markup. The address #class=ID keeps a class
// open across a reload.
(function () {
  'use strict';

  var csrf = null;
  var current = null;   // the class shown: the server's view of it

  function $(id) { return document.getElementById(id); }

  function status(text, error) {
    var p = $('status');
    p.textContent = text || '';
    p.className = error ? 'error' : '';
  }

  function element(tag, text, className) {
    var e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = text;
    if (className) e.className = className;
    return e;
  }

  // A call to the server: the answer's JSON (or null), or an Error with the
  // server's own words. A lost session shows the sign-in again.
  function call(method, path, body, type) {
    var headers = {};
    if (method !== 'GET' && csrf) headers['X-CSRF-Token'] = csrf;
    var init = { method: method, headers: headers, credentials: 'same-origin', cache: 'no-store' };
    if (body !== undefined) {
      if (type) {
        headers['Content-Type'] = type;
        init.body = body;
      } else {
        headers['Content-Type'] = 'application/json';
        init.body = JSON.stringify(body);
      }
    }
    return fetch('/api/teacher/' + path, init).then(function (response) {
      return response.text().then(function (text) {
        var answer = null;
        try { answer = text ? JSON.parse(text) : null; } catch (e) { answer = null; }
        if (response.ok) return answer;
        var error = new Error(answer && answer.error ? answer.error : 'The server answered ' + response.status + '.');
        error.status = response.status;
        if (response.status === 401 && path !== 'login' && path !== 'session') showLogin();
        throw error;
      });
    }, function () {
      throw new Error('The school server cannot be reached.');
    });
  }

  function failed(error) {
    status(error.message, true);
  }

  function show(view) {
    ['login-view', 'classes-view', 'class-view'].forEach(function (id) { $(id).hidden = id !== view; });
  }

  // --- Signing in --------------------------------------------------------------

  function showLogin() {
    csrf = null;
    $('signed-in').hidden = true;
    show('login-view');
    $('login-name').focus();
  }

  function signedIn(answer) {
    csrf = answer.csrf;
    $('teacher-name').textContent = answer.name;
    $('signed-in').hidden = false;
    route();
  }

  $('login-form').addEventListener('submit', function (event) {
    event.preventDefault();
    var button = $('login-form').querySelector('button');
    button.disabled = true;
    $('login-error').textContent = '';
    call('POST', 'login', { name: $('login-name').value, password: $('login-password').value }).then(function (answer) {
      $('login-password').value = '';
      status('');
      signedIn(answer);
    }, function (error) {
      $('login-error').textContent = error.message;
    }).then(function () { button.disabled = false; });
  });

  $('logout').addEventListener('click', function () {
    call('POST', 'logout').then(function () {
      window.location.hash = '';
      showLogin();
    }, failed);
  });

  // --- The classes ---------------------------------------------------------------

  function classAddress(code) {
    return window.location.origin + '/?class=' + encodeURIComponent(code);
  }

  function showClasses() {
    show('classes-view');
    call('GET', 'classes').then(function (classes) {
      var list = $('class-list');
      list.textContent = '';
      classes.forEach(function (c) {
        var item = element('li');
        var open = element('button', c.name);
        open.type = 'button';
        open.addEventListener('click', function () { window.location.hash = 'class=' + c.id; });
        item.appendChild(open);
        item.appendChild(element('span', c.children === 1 ? '1 child' : c.children + ' children', 'count'));
        list.appendChild(item);
      });
      if (classes.length === 0) list.appendChild(element('li', 'No classes yet: make one below.', 'hint'));
    }, failed);
  }

  $('new-class-form').addEventListener('submit', function (event) {
    event.preventDefault();
    var name = $('new-class-name').value.trim();
    if (!name) return;
    call('POST', 'classes', { name: name }).then(function (made) {
      $('new-class-name').value = '';
      window.location.hash = 'class=' + made.id;
    }, failed);
  });

  // --- One class -----------------------------------------------------------------

  function classPath(rest) {
    return 'classes/' + current.id + (rest || '');
  }

  function showClass(id) {
    show('class-view');
    return call('GET', 'classes/' + id).then(function (view) {
      current = view;
      drawClass();
    }, function (error) {
      failed(error);
      if (error.status === 404) window.location.hash = '';
    });
  }

  function reload() {
    return current ? showClass(current.id) : Promise.resolve();
  }

  function drawClass() {
    var c = current;
    $('class-title').textContent = c.name;
    $('card-class').textContent = c.name;
    $('class-address').textContent = classAddress(c.code);
    $('class-qr').src = '/api/teacher/' + classPath('/qr.svg');
    $('open-report').href = '/api/teacher/' + classPath('/report?format=html');
    $('report-csv').href = '/api/teacher/' + classPath('/report?format=csv');
    $('download-all').href = '/api/teacher/' + classPath('/records.tar');
    document.title = c.name + ' \u2013 Tallybrook 1+2 for teachers';

    var groups = $('groups');
    groups.textContent = '';
    c.groups.forEach(function (g) {
      var box = element('section', null, 'group');
      var head = element('h4', 'Group ' + g.group);
      box.appendChild(head);

      // Each child plays their own record: each has their own lease.
      var list = element('ul');
      g.children.slice().sort(function (a, b) { return a.slot - b.slot; }).forEach(function (child) {
        var name = child.first + (child.last ? ' ' + child.last : '');
        var row = element('li');
        row.appendChild(element('span', name, 'child-name'));
        if (child.lease) {
          row.appendChild(element('span', 'Playing on a device (free in ' +
                                  Math.max(1, Math.round(child.lease.expires_in / 60)) + ' min without a sign of it).', 'lease'));
          var release = element('button', 'Release', 'release');
          release.type = 'button';
          release.setAttribute('aria-label', 'Release ' + name);
          release.addEventListener('click', function () {
            call('POST', classPath('/children/' + child.child + '/release')).then(function () {
              status(name + ' is free to play on any device.');
              return reload();
            }, failed);
          });
          row.appendChild(release);
        }
        var remove = element('button', 'Delete', 'delete');
        remove.type = 'button';
        remove.setAttribute('aria-label', 'Delete ' + name);
        remove.addEventListener('click', function () { askToDelete(child); });
        row.appendChild(remove);
        list.appendChild(row);
      });
      box.appendChild(list);

      var files = element('p', null, 'files');
      var download = element('a', 'Download its records file', 'button');
      download.href = '/api/teacher/' + classPath('/groups/' + g.group + '/records');
      download.setAttribute('download', 'TLYBRECS.DAT');
      files.appendChild(download);
      var upload = element('button', 'Upload a records file', 'upload');
      upload.type = 'button';
      upload.addEventListener('click', function () { chooseUpload(g.group); });
      files.appendChild(upload);
      box.appendChild(files);
      groups.appendChild(box);
    });
    if (c.groups.length === 0) groups.appendChild(element('p', 'No children yet: add them or import a class list below.', 'hint'));
  }

  $('password-form').addEventListener('submit', function (event) {
    event.preventDefault();
    call('POST', 'password', { current: $('password-current').value, 'new': $('password-new').value }).then(function () {
      $('password-current').value = '';
      $('password-new').value = '';
      status('Your password is changed. Every other computer signed in with your name is signed out.');
    }, failed);
  });

  $('to-classes').addEventListener('click', function () { window.location.hash = ''; });
  $('refresh').addEventListener('click', function () { reload(); });
  $('print-card').addEventListener('click', function () { window.print(); });

  // --- Changes to the class ------------------------------------------------------

  $('add-form').addEventListener('submit', function (event) {
    event.preventDefault();
    var first = $('add-first').value.trim();
    var last = $('add-last').value.trim();
    call('POST', classPath('/children'), { first: first, last: last }).then(function (child) {
      $('add-first').value = '';
      $('add-last').value = '';
      status(child.first + ' ' + child.last + ' is in group ' + child.group + '.');
      $('add-first').focus();
      return reload();
    }, failed);
  });

  function askToDelete(child) {
    var dialog = $('confirm-dialog');
    var name = child.first + (child.last ? ' ' + child.last : '');
    $('confirm-text').textContent = 'Delete ' + name + '? Their records are deleted too: every level and set ' +
                                    'they have played. This cannot be undone.';
    dialog.returnValue = '';
    dialog.onclose = function () {
      if (dialog.returnValue !== 'yes') return;
      call('DELETE', classPath('/children/' + child.child)).then(function () {
        status(name + ' and their records are deleted.');
        return reload();
      }, failed);
    };
    dialog.showModal();
  }

  var uploadGroup = null;
  function chooseUpload(group) {
    uploadGroup = group;
    $('upload-file').click();
  }

  $('upload-file').addEventListener('change', function () {
    var file = $('upload-file').files[0];
    $('upload-file').value = '';
    if (!file || uploadGroup === null) return;
    var group = uploadGroup;
    file.arrayBuffer().then(function (bytes) {
      return call('PUT', classPath('/groups/' + group + '/records'), bytes, 'application/octet-stream');
    }).then(function () {
      status('"' + file.name + '" is now the records of group ' + group + '.');
      return reload();
    }, failed);
  });

  // The class list: the server checks each name as the names editor does,
  // and says what it added, changed and refused.
  $('roster-form').addEventListener('submit', function (event) {
    event.preventDefault();
    var file = $('roster-file').files[0];
    var text = file ? file.text() : Promise.resolve($('roster-text').value);
    text.then(function (csv) {
      if (!csv.trim()) throw new Error('There are no names to import.');
      return call('POST', classPath('/roster'), csv, 'text/csv; charset=utf-8');
    }).then(function (report) {
      $('roster-text').value = '';
      $('roster-file').value = '';
      showRosterReport(report);
      return reload();
    }, failed);
  });

  function showRosterReport(report) {
    var box = $('roster-report');
    box.textContent = '';
    box.appendChild(element('p', report.added.length + (report.added.length === 1 ? ' child added, ' : ' children added, ') +
                               report.matched.length + ' already there, ' +
                               report.changed.length + ' changed, ' + report.refused.length + ' refused.'));
    function list(title, rows, text) {
      if (rows.length === 0) return;
      box.appendChild(element('h4', title));
      var ul = element('ul');
      rows.forEach(function (row) { ul.appendChild(element('li', text(row))); });
      box.appendChild(ul);
    }
    list('Added', report.added, function (c) { return c.first + ' ' + c.last + ' (group ' + c.group + ')'; });
    list('Already there', report.matched, function (c) {
      return 'Line ' + c.line + ': ' + c.child.first + ' ' + c.child.last + ' ' + c.why;
    });
    list('Changed', report.changed, function (c) {
      return 'Line ' + c.line + ': "' + c.from + '" became "' + c.to + '" (' + c.why + ')';
    });
    list('Refused', report.refused, function (c) { return 'Line ' + c.line + ': "' + c.text + '" (' + c.why + ')'; });
  }

  // --- Where the page is -----------------------------------------------------------

  function route() {
    if (!csrf) return;
    status('');
    var match = /^#class=(\d+)$/.exec(window.location.hash);
    if (match) showClass(match[1]);
    else showClasses();
  }
  window.addEventListener('hashchange', route);

  call('GET', 'session').then(signedIn, function (error) {
    if (error.status !== 401) failed(error);
    showLogin();
  });
})();
