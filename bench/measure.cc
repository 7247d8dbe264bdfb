// Runs a command several times with standard input from a file and standard
// output to /dev/null (or MEASURE_STDOUT); prints input and output size, the median wall time,
// throughput and the peak resident memory.
//   measure RUNS INPUT_FILE_OR_- BYTES_FOR_RATE(in|out) LABEL -- COMMAND... [-- REFERENCE...]
// With a reference command, the two run in turn (program, reference, program,
// ...) on the same input, and the ratio of their median times is printed as
// well: on a shared machine absolute times drift from run to run, while two
// commands timed side by side drift together.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Run {
  double seconds;
  double cpu_seconds;  // user and system time of the command
  long peak_kb;
  long long output_bytes;
};

// One run; output goes to /dev/null, or is counted through a pipe.
Run run_once(const char* input, char** command, bool count_output) {
  int pipe_fds[2] = {-1, -1};
  if (count_output && pipe(pipe_fds) != 0) std::exit(1);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    int in = std::strcmp(input, "-") == 0 ? open("/dev/null", O_RDONLY) : open(input, O_RDONLY);
    // MEASURE_STDOUT: a file for standard output, to time writing a file
    // as a tool that only writes files does.
    const char* sink = std::getenv("MEASURE_STDOUT") ? std::getenv("MEASURE_STDOUT") : "/dev/null";
    int out = count_output ? pipe_fds[1] : open(sink, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    if (count_output) close(pipe_fds[0]);
    execvp(command[0], command);
    _exit(127);
  }
  long long bytes = 0;
  if (count_output) {
    close(pipe_fds[1]);
    static char block[1 << 16];
    ssize_t got;
    while ((got = read(pipe_fds[0], block, sizeof block)) > 0) bytes += got;
    close(pipe_fds[0]);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "measure: %s exited with status %d\n", command[0], WEXITSTATUS(status));
    std::exit(1);
  }
  auto to_seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
  };
  double cpu_seconds = to_seconds(usage.ru_utime) + to_seconds(usage.ru_stime);
  return Run{seconds, cpu_seconds, usage.ru_maxrss, bytes};
}

struct Summary {
  double median;
  double median_cpu;
  long peak_kb;
};

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Summary summarize(const std::vector<Run>& runs) {
  std::vector<double> wall, cpu;
  long peak_kb = 0;
  for (const Run& r : runs) {
    wall.push_back(r.seconds);
    cpu.push_back(r.cpu_seconds);
    peak_kb = std::max(peak_kb, r.peak_kb);
  }
  return Summary{median_of(wall), median_of(cpu), peak_kb};
}

void print_line(const char* label, long long input_bytes, long long output_bytes,
                bool rate_on_output, const Summary& summary) {
  double rate_bytes = static_cast<double>(rate_on_output ? output_bytes : input_bytes);
  std::printf(
      "%-22s in %8.1f MB  out %8.1f MB  median %7.3f s (cpu %6.3f s)  %7.1f MB/s of %s  peak %7.1f "
      "MiB\n",
      label, static_cast<double>(input_bytes) / 1e6, static_cast<double>(output_bytes) / 1e6,
      summary.median, summary.median_cpu, rate_bytes / 1e6 / summary.median,
      rate_on_output ? "output" : "input", static_cast<double>(summary.peak_kb) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || std::strcmp(argv[5], "--") != 0) {
    std::fprintf(stderr, "usage: measure RUNS INPUT in|out LABEL -- COMMAND...\n");
    return 2;
  }
  int runs = std::atoi(argv[1]);
  const char* input = argv[2];
  bool rate_on_output = std::strcmp(argv[3], "out") == 0;
  const char* label = argv[4];
  char** command = argv + 6;
  // An optional second "--" starts the reference command.
  char** reference = nullptr;
  for (char** a = command; *a != nullptr; ++a) {
    if (std::strcmp(*a, "--") == 0) {
      *a = nullptr;
      reference = a + 1;
      break;
    }
  }
  long long input_bytes =
      std::atoll(std::getenv("MEASURE_INPUT_BYTES") ? std::getenv("MEASURE_INPUT_BYTES") : "0");
  struct stat info {};
  if (input_bytes == 0 && std::strcmp(input, "-") != 0 && stat(input, &info) == 0)
    input_bytes = info.st_size;

  long long output_bytes = run_once(input, command, true).output_bytes;
  // MEASURE_OUTPUT_BYTES: the size of what a tool wrote to a file of its own.
  if (std::getenv("MEASURE_OUTPUT_BYTES"))
    output_bytes = std::atoll(std::getenv("MEASURE_OUTPUT_BYTES"));
  long long reference_output_bytes =
      reference != nullptr ? run_once(input, reference, true).output_bytes : 0;
  std::vector<Run> program_runs, reference_runs;
  for (int i = 0; i < runs; ++i) {
    program_runs.push_back(run_once(input, command, false));
    if (reference != nullptr) reference_runs.push_back(run_once(input, reference, false));
  }
  Summary program = summarize(program_runs);
  print_line(label, input_bytes, output_bytes, rate_on_output, program);
  if (reference == nullptr) return 0;
  Summary base = summarize(reference_runs);
  print_line("  reference", input_bytes, reference_output_bytes, rate_on_output, base);
  // The CPU time ratio holds best when other work competes for the cores.
  std::printf("  %s / reference: %.2f wall, %.2f cpu  (reference / program: %.1f wall, %.1f cpu)\n",
              label, program.median / base.median, program.median_cpu / base.median_cpu,
              base.median / program.median, base.median_cpu / program.median_cpu);
  return 0;
}
