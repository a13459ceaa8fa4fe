<?php
// Router of the test server (php -S ... router.php). Serves the document root's files, runs its
// download.php, records every request and misbehaves when the test asks it to. Test use only.
//
// The fixture's control folder (environment LAUNCHER_FIXTURE_DIR) holds:
//   requests.log  one line per request: METHOD \t path \t body size \t files
//                 (path and each name raw-url-encoded; names joined by "*"; "!" when the request
//                 carried no readable file list)
//   faults        one fault per line as a query string: path (the decoded request path, or "*"),
//                 times (requests left; -1 for all), status, body, chunked, lower, delay (ms),
//                 cut (body bytes sent before the connection is cut), stall (body bytes sent
//                 before the server stalls), stallms, endless (the body again and again, chunked,
//                 until the client goes), norange (Range and If-Range are ignored: the whole file
//                 comes, as from a server without ranges). The first live line for a path applies.
//   replies.log   one line per answer, as its headers go out: path \t status \t body bytes promised
//                 (-1 when chunked) \t the request's Range header \t its If-Range header
//
// Files are served as a static server serves them: with ETag and Last-Modified, and a Range request
// of one "bytes=N-" or "bytes=N-M" range answered 206 with Content-Range (416 past the end) unless
// If-Range names another ETag or date.
declare(strict_types=1);

const kFixtureChunk = 65536;

function FixtureControlDir(): string
{
    $dir = getenv('LAUNCHER_FIXTURE_DIR');
    return $dir === false ? sys_get_temp_dir() : $dir;
}

// Inflates at most $limit bytes; null when the data is not bzip2 or inflates beyond the limit.
function FixtureInflate(string $data, int $limit): ?string
{
    $in = fopen('php://temp', 'w+b');
    fwrite($in, $data);
    rewind($in);
    stream_filter_append($in, 'bzip2.decompress', STREAM_FILTER_READ);
    $out = '';
    while (!feof($in)) {
        $part = @fread($in, kFixtureChunk);
        if ($part === false || strlen($out) + strlen($part) > $limit)
            return null;
        if ($part === '')
            break;
        $out .= $part;
    }
    return $out === '' && $data !== '' ? null : $out;
}

function FixtureLogRequest(string $method, string $path): void
{
    $files = '!';
    if ($method === 'POST' && isset($_POST['files']) && is_string($_POST['files'])) {
        $list = FixtureInflate($_POST['files'], 64 << 20);
        if ($list !== null)
            $files = $list === '' ? '' : implode('*', array_map('rawurlencode', explode('*', $list)));
    }
    $size = (int)($_SERVER['CONTENT_LENGTH'] ?? 0);
    file_put_contents(FixtureControlDir() . '/requests.log', "$method\t" . rawurlencode($path) . "\t$size\t$files\n",
        FILE_APPEND | LOCK_EX);
}

// The fault for this request, counted down under a lock (the server may run several workers).
function FixtureTakeFault(string $path): array
{
    $file = FixtureControlDir() . '/faults';
    if (!is_file($file))
        return [];
    $h = fopen($file, 'r+');
    if ($h === false)
        return [];
    flock($h, LOCK_EX);
    $lines = explode("\n", (string)stream_get_contents($h));
    $fault = [];
    foreach ($lines as $i => $line) {
        if ($line === '')
            continue;
        parse_str($line, $f);
        if (($f['path'] ?? '') !== $path && ($f['path'] ?? '') !== '*')
            continue;
        $times = (int)($f['times'] ?? -1);
        if ($times === 0)
            continue;
        if ($times > 0) {
            $f['times'] = (string)($times - 1);
            $lines[$i] = http_build_query($f, '', '&', PHP_QUERY_RFC3986);
            ftruncate($h, 0);
            rewind($h);
            fwrite($h, implode("\n", $lines));
            fflush($h);
        }
        $fault = $f;
        break;
    }
    flock($h, LOCK_UN);
    fclose($h);
    return $fault;
}

// Writes a body, framing it when chunked, and cuts or stalls at the byte offsets of the fault.
final class FixtureEmitter
{
    private int $sent = 0;
    private int $cut;
    private int $stall;
    private int $stallMs;
    private bool $chunked;

    public function __construct(array $fault)
    {
        $this->cut = isset($fault['cut']) ? (int)$fault['cut'] : -1;
        $this->stall = isset($fault['stall']) ? (int)$fault['stall'] : -1;
        $this->stallMs = (int)($fault['stallms'] ?? 600000);
        $this->chunked = !empty($fault['chunked']);
    }

    public function Write(string $data): void
    {
        while ($data !== '') {
            $limit = strlen($data);
            foreach ([$this->cut, $this->stall] as $at)
                if ($at >= $this->sent && $at - $this->sent < $limit)
                    $limit = $at - $this->sent;
            if ($limit > 0) {
                $this->Raw(substr($data, 0, $limit));
                $data = (string)substr($data, $limit);
                $this->sent += $limit;
            }
            if ($this->sent === $this->cut) {
                FixtureFlush();
                exit; // the promised length or the last chunk never comes
            }
            if ($this->sent === $this->stall) {
                FixtureFlush();
                usleep($this->stallMs * 1000);
                $this->stall = -1;
            }
        }
    }

    public function Finish(): void
    {
        if ($this->sent === $this->cut) {
            FixtureFlush();
            exit;
        }
        if ($this->chunked)
            echo "0\r\n\r\n";
        FixtureFlush();
    }

    private function Raw(string $data): void
    {
        echo $this->chunked ? dechex(strlen($data)) . "\r\n" . $data . "\r\n" : $data;
    }
}

function FixtureFlush(): void
{
    if (ob_get_level() > 0)
        @ob_flush();
    flush();
}

function FixtureHeader(array $fault, string $name, string $value): void
{
    header((empty($fault['lower']) ? $name : strtolower($name)) . ': ' . $value);
}

function FixtureLogReply(int $status, int $length): void
{
    $line = [rawurlencode(rawurldecode(explode('?', $_SERVER['REQUEST_URI'], 2)[0])), $status, $length,
        rawurlencode($_SERVER['HTTP_RANGE'] ?? ''), rawurlencode($_SERVER['HTTP_IF_RANGE'] ?? '')];
    file_put_contents(FixtureControlDir() . '/replies.log', implode("\t", $line) . "\n", FILE_APPEND | LOCK_EX);
}

// Sends a whole answer: either $body, or the file $path streamed in chunks from byte $offset for
// $length bytes (-1: to its end), with extra header lines.
function FixtureSend(array $fault, int $status, string $type, ?string $body, ?string $path = null,
    int $offset = 0, int $length = -1, array $headers = []): void
{
    if (isset($fault['body'])) {
        $body = $fault['body'];
        $path = null;
    }
    if (!empty($fault['endless']) && $path !== null)
        $body = (string)file_get_contents($path);
    if (!empty($fault['endless']) && $body !== '') {
        http_response_code(200);
        FixtureHeader($fault, 'Content-Type', $type);
        FixtureHeader($fault, 'Transfer-Encoding', 'chunked');
        $out = new FixtureEmitter(['chunked' => '1']);
        for (;;) { // a write to a client that has gone ends the script
            $out->Write($body);
            FixtureFlush();
            if (connection_aborted())
                exit;
        }
    }
    if (isset($fault['status']))
        $status = (int)$fault['status'];
    if ($path !== null && $length < 0)
        $length = filesize($path) - $offset;
    $size = $path !== null ? $length : strlen($body);
    FixtureLogReply($status, empty($fault['chunked']) ? $size : -1);
    http_response_code($status);
    FixtureHeader($fault, 'Content-Type', $type);
    foreach ($headers as $name => $value)
        FixtureHeader($fault, $name, $value);
    if (!empty($fault['chunked']))
        FixtureHeader($fault, 'Transfer-Encoding', 'chunked');
    else
        FixtureHeader($fault, 'Content-Length', (string)$size);
    if (isset($fault['delay'])) {
        FixtureFlush(); // the headers go out, the body waits
        usleep((int)$fault['delay'] * 1000);
    }
    $out = new FixtureEmitter($fault);
    if ($path !== null) {
        $h = fopen($path, 'rb');
        if ($h && $offset > 0)
            fseek($h, $offset);
        for ($left = $length; $h && $left > 0 && !feof($h); $left -= strlen($part)) {
            $part = fread($h, min(kFixtureChunk, $left));
            if ($part === false || $part === '')
                break;
            $out->Write($part);
        }
    }
    else {
        $out->Write($body);
    }
    $out->Finish();
}

const kFixtureNotFound = "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>\n";

$docroot = (string)realpath($_SERVER['DOCUMENT_ROOT']);
$method = $_SERVER['REQUEST_METHOD'];
$path = rawurldecode(explode('?', $_SERVER['REQUEST_URI'], 2)[0]);
// Recording must not eat into the memory the script under test may use.
$memoryLimit = (string)ini_get('memory_limit');
ini_set('memory_limit', '-1');
FixtureLogRequest($method, $path);
gc_collect_cycles();
ini_set('memory_limit', $memoryLimit);
$fault = FixtureTakeFault($path);

if ($path === '/download.php') {
    chdir($docroot);
    if ($fault === []) {
        require $docroot . '/download.php';
        return true;
    }
    // Capture the script's whole answer in a buffer it cannot remove, then send it faulty.
    ob_start(null, 0, PHP_OUTPUT_HANDLER_CLEANABLE | PHP_OUTPUT_HANDLER_FLUSHABLE);
    register_shutdown_function(function () use ($fault) {
        $body = (string)ob_get_contents();
        ob_clean();
        $type = 'text/plain';
        foreach (headers_list() as $h)
            if (stripos($h, 'content-type:') === 0)
                $type = trim(substr($h, 13));
        header_remove();
        FixtureSend($fault, http_response_code() ?: 200, $type, $body);
    });
    require $docroot . '/download.php';
    return true;
}

$file = $docroot . $path;
$unsafe = $path === '' || $path[0] !== '/' || str_contains($path, "\0")
    || in_array('..', explode('/', $path), true);
if ($unsafe || !is_file($file)) {
    FixtureSend($fault, 404, 'text/html', kFixtureNotFound);
    return true;
}
FixtureSendFile($fault, $file);
return true;

function FixtureSendFile(array $fault, string $file): void
{
    clearstatcache();
    $size = filesize($file);
    $mtime = filemtime($file);
    $etag = '"' . dechex($mtime) . '-' . dechex($size) . '"';
    $modified = gmdate('D, d M Y H:i:s', $mtime) . ' GMT';
    $headers = ['ETag' => $etag, 'Last-Modified' => $modified, 'Accept-Ranges' => 'bytes'];
    $range = $_SERVER['HTTP_RANGE'] ?? '';
    $ifRange = $_SERVER['HTTP_IF_RANGE'] ?? null;
    $current = $ifRange === null || $ifRange === $etag || $ifRange === $modified;
    if (empty($fault['norange']) && $current && preg_match('/^bytes=(\d+)-(\d*)$/', $range, $m)) {
        $first = (int)$m[1];
        $last = $m[2] === '' ? $size - 1 : min((int)$m[2], $size - 1);
        if ($first >= $size || $first > $last) {
            FixtureSend($fault, 416, 'text/html', '', null, 0, -1, ['Content-Range' => "bytes */$size"]);
            return;
        }
        $headers['Content-Range'] = "bytes $first-$last/$size";
        FixtureSend($fault, 206, 'application/octet-stream', null, $file, $first, $last - $first + 1, $headers);
        return;
    }
    FixtureSend($fault, 200, 'application/octet-stream', null, $file, 0, -1, $headers);
}
