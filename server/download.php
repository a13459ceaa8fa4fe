<?php
// Batch download script of the launcher's update server.
//
// Put it in the folder that holds files.xml and the .bz2 (or .zst) objects, as `packforge publish`
// leaves them. It serves only that folder. Needs PHP 7.0 or later with the bz2 extension.
//
// Request: POST with the form field "files": the bzip2-compressed list of object names joined by
// "*". A name is a path relative to this folder, with "\" or "/" between folders, ending in ".bz2"
// or ".zst" (an object) or ".patch" (a patch from an earlier content); one list may name all three.
//
// Reply (application/octet-stream): the named objects back to back, in list order, streamed from
// disk. At the first name that is not here: the objects before it, then exactly "Missing " and
// the name as it was requested, and nothing after it (the launcher cuts the name out by position).
// A request that is malformed, too large, names one object twice, asks for more bytes than the
// launcher's largest batch or names anything outside this folder gets one line of plain text saying
// why, and no objects. No text reply starts with "Missing" except the one above,
// and none starts with "BZh", the mark of bzip2 data.
declare(strict_types=1);

// Limits. The launcher closes a batch at 65,536 names, at 1 MiB of names, or after the object
// that takes it over 18,874,368 bytes; objects over 9,437,184 bytes it fetches one by one. So no
// request it sends passes these, and a small request cannot make us send much more than it asks.
const kMaxNames = 65536;                     // names in one request
const kMaxListBytes = 8 << 20;               // the list once inflated
const kMaxNameBytes = 4140;                  // one name (the launcher cuts paths at 4,095 bytes, plus ".bz2",
                                             // or "." and 32 hex digits and ".patch")
const kMaxReplyBytes = 18874368 + 9437184;   // the objects of one reply together
const kMaxSeconds = 300;                     // a reader slower than this is cut off
const kChunk = 65536;                        // bytes read and sent at a time

function Reply(int $status, string $text)
{
    http_response_code($status);
    header('Content-Type: text/plain; charset=UTF-8');
    header('Cache-Control: no-store');
    header('X-Content-Type-Options: nosniff');
    echo $text;
    exit;
}

// A name as it may appear in a reply: no control characters, not endless.
function Shown(string $name): string
{
    $shown = preg_replace('/[\x00-\x1f\x7f]/', '?', $name);
    return strlen($shown) > 200 ? substr($shown, 0, 200) . '...' : $shown;
}

function Refuse(string $name, string $why)
{
    Reply(403, 'Refused: "' . Shown($name) . '" ' . $why . '.');
}

// Inflates the list through a temporary file: bzread reports truncated or damaged data, and the
// output is read in chunks, so a small request cannot make us inflate without bound.
function InflateList(string $data): string
{
    $temp = tmpfile();
    if ($temp === false || fwrite($temp, $data) !== strlen($data) || !fflush($temp))
        Reply(500, 'Server error: cannot write a temporary file.');
    $bz = @bzopen(stream_get_meta_data($temp)['uri'], 'r');
    if ($bz === false)
        Reply(500, 'Server error: cannot read the file list back.');
    $list = '';
    for (;;) {
        $part = @bzread($bz, kChunk);
        if ($part === false || bzerrno($bz) !== 0)
            Reply(400, 'Bad request: the file list is not complete bzip2 data.');
        if ($part === '')
            break;
        $list .= $part;
        if (strlen($list) > kMaxListBytes)
            Reply(413, 'Bad request: the file list is longer than ' . kMaxListBytes . ' bytes.');
    }
    bzclose($bz);
    fclose($temp);
    return $list;
}

// The object's path on disk, null when it is not here; refuses a name that leaves this folder.
function Resolve(string $base, string $name)
{
    if (strlen($name) > kMaxNameBytes)
        Refuse($name, 'is longer than ' . kMaxNameBytes . ' bytes');
    if (preg_match('/[\x00-\x1f\x7f]/', $name))
        Refuse($name, 'contains a control character');
    $relative = str_replace('\\', '/', $name);
    // ":" covers drives and stream wrappers ("C:", "php://"); no published name holds one.
    if ($relative === '' || $relative[0] === '/' || strpos($relative, ':') !== false)
        Refuse($name, 'is not a relative path');
    foreach (explode('/', $relative) as $part)
        if ($part === '' || $part === '.' || $part === '..')
            Refuse($name, 'has an empty, "." or ".." folder');
    if (substr($relative, -4) !== '.bz2' && substr($relative, -4) !== '.zst' && substr($relative, -6) !== '.patch')
        Refuse($name, 'is not a .bz2 or .zst object or a .patch');
    $real = realpath($base . '/' . $relative);
    if ($real === false)
        return null;
    if (strncmp($real, $base . DIRECTORY_SEPARATOR, strlen($base) + 1) !== 0)
        Refuse($name, 'leads outside the download folder');
    return is_file($real) ? $real : null;
}

// Sends one object. Returns "ok", "unreadable" (nothing of it sent) or "short" (it ended early:
// the reply then ends short, which the launcher reports, instead of running into the next object).
function Send(string $path, float $deadline): string
{
    $h = @fopen($path, 'rb');
    if ($h === false)
        return 'unreadable';
    $size = fstat($h)['size'];
    $sent = 0;
    while ($sent < $size) {
        // A slow reader would hold this worker; past the deadline the reply ends short.
        if (connection_aborted() || microtime(true) > $deadline)
            break;
        $part = fread($h, kChunk);
        if ($part === false || $part === '')
            break;
        echo $part;
        $sent += strlen($part);
    }
    fclose($h);
    return $sent === $size ? 'ok' : ($sent === 0 ? 'unreadable' : 'short');
}

if (!function_exists('bzopen'))
    Reply(500, 'Server error: the PHP extension bz2 is not installed.');
if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST')
    Reply(405, 'Bad request: send the file list by POST in the form field "files".');
if (!isset($_POST['files'])) {
    // PHP drops a body over post_max_size without a word.
    if ((int)($_SERVER['CONTENT_LENGTH'] ?? 0) > 0 && empty($_POST))
        Reply(413, 'Bad request: the request is larger than this server accepts (post_max_size).');
    Reply(400, 'Bad request: no file list (form field "files").');
}
if (!is_string($_POST['files']))
    Reply(400, 'Bad request: the form field "files" must be given once.');

$list = InflateList($_POST['files']);
if ($list === '')
    Reply(400, 'Bad request: the file list is empty.');
if (substr_count($list, '*') >= kMaxNames)
    Reply(413, 'Bad request: more than ' . kMaxNames . ' names in one request.');
$names = explode('*', $list);

$base = realpath(__DIR__);
$paths = [];
foreach ($names as $name)
    $paths[] = Resolve($base, $name);

// One object named many times would turn a small request into a large reply.
$seen = [];
$total = 0;
foreach ($names as $i => $name) {
    $key = str_replace('\\', '/', $name);
    if (isset($seen[$key]))
        Refuse($name, 'is named twice in one request');
    $seen[$key] = true;
    if ($paths[$i] !== null) {
        $total += (int)filesize($paths[$i]);
        if ($total > kMaxReplyBytes)
            Reply(413, 'Bad request: the objects named come to more than ' . kMaxReplyBytes . ' bytes.');
    }
}
unset($seen);

$deadline = microtime(true) + kMaxSeconds;
@set_time_limit(kMaxSeconds + 30);
// Objects go out as they are read: no output buffer or compression may hold them.
while (ob_get_level() > 0 && @ob_end_clean()) {
}
@ini_set('zlib.output_compression', '0');
if (function_exists('apache_setenv'))
    @apache_setenv('no-gzip', '1');

if ($paths[0] === null) {
    http_response_code(404);
    header('Content-Type: text/plain; charset=UTF-8');
}
else {
    header('Content-Type: application/octet-stream');
}
header('Cache-Control: no-store');
header('X-Content-Type-Options: nosniff');
foreach ($names as $i => $name) {
    if ($paths[$i] === null) {
        echo 'Missing ' . $name;
        exit;
    }
    $sent = Send($paths[$i], $deadline);
    if ($sent === 'unreadable') {
        if (!headers_sent())
            Reply(500, 'Server error: cannot read "' . Shown($name) . '".');
        echo 'Server error: cannot read "' . Shown($name) . '".';
        exit;
    }
    if ($sent === 'short')
        exit;
}
